/*
 * Checks text folding, which lowers case and strips accents for searching, and the contains test
 * built on it. Both exist as C++ functions and as SQL functions, and the tests hold the two sides
 * to the same answers. The contains test is measured against slower references: folding the whole
 * text and searching it in C++, and LIKE over the folded text in SQL.
 */
#include "store/bezdia.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "store/db.hpp"
#include "store/store.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

struct FoldCase {
  const char* in;
  const char* out;
};

// Shared by the C++ and the SQL test. Folding can change the length (ß becomes ss), and some
// letters are merely lowered: Æ, Þ, Ð and Ő keep their form. A separate combining accent stays, so
// E followed by one does not fold to a bare e.
const FoldCase kFoldCases[] = {
    {"ČAKÁ NA SCHVÁLENIE", "caka na schvalenie"},
    {"Ľúbostné ŤAHY", "lubostne tahy"},
    {"Straße, STRASSE, ẞ", "strasse, strasse, ss"},
    {"Łódź, Øre, Ÿ", "lodz, ore, y"},
    {"Æther, Þing, Ðe", "æther, þing, ðe"},
    {"Őrség, Ğ, Ā", "őrseg, ğ, ā"},
    {"İstanbul", "istanbul"},
    {"E\xCC\x81", "e\xCC\x81"},
    {"× ÷ ° µ", "× ÷ ° µ"},
    {"", ""},
    {"ŔŘĎŇĹĽŮ ąćęńśźż", "rrdnllu acenszz"},
};

TEST(Bezdia, FoldTable) {
  for (const auto& c : kFoldCases) EXPECT_EQ(bezdia_fold(c.in), c.out) << c.in;
}

// Malformed UTF-8 folds as U+FFFD (which the SQL function refuses instead): the search
// index folds its texts so without mending them first. A byte that cannot lead, a
// surrogate, a sequence cut off inside the text and at its end.
TEST(Bezdia, MalformedBytesFoldAsReplacementCharacters) {
  // The surrogate's three bytes give three replacement characters, the cut-off pair E2 82 just
  // one. Octal escapes end after three digits, whereas a hex escape would swallow the letter "a"
  // that follows.
  const FoldCase cases[] = {
      {"Z\377a", "z\357\277\275a"},
      {"\xED\xA0\x80X", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"\305\275\305Ab", "z\357\277\275ab"},
      {"Á\xE2\x82", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(bezdia_fold(c.in), c.out) << c.in;
}

class BezdiaSql : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = open_store(dir_ / "t.sqlite");
    ASSERT_TRUE(s) << core_error_display(s.error());
    store_ = *s;
  }
  // Evaluates one SQL expression and returns it as text, so a true comparison reads "1". Errors
  // from preparing and from stepping both come back; a function that refuses its argument does so
  // while the row is computed.
  Result<std::string> eval(const std::string& expr) {
    auto lk = store_.lock();
    auto st = lk->prepare("SELECT " + expr);
    if (!st) return fail(st.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    return st->text(0);
  }
  testing::TempDir dir_{"bezdia"};
  Store store_;
};

TEST_F(BezdiaSql, FoldsLikeTheProgram) {
  for (const auto& c : kFoldCases) {
    auto lk = store_.lock();
    auto st = lk->prepare("SELECT bezdia(?1)");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->bind(1, c.in));
    ASSERT_TRUE(*st->step());
    EXPECT_EQ(st->text(0), c.out);
  }
}

TEST_F(BezdiaSql, NullIsEmptyTextAndNonTextFails) {
  // Compared inside SQL, because NULL = '' is not true there: "1" proves an empty text and not a
  // NULL.
  auto lk_null = eval("bezdia(NULL) = ''");
  ASSERT_TRUE(lk_null);
  EXPECT_EQ(*lk_null, "1");
  EXPECT_EQ(*eval("bezdia('ÁNO')"), "ano");

  struct Bad {
    const char* expr;
    const char* msg;
  } bad[] = {
      {"bezdia(5)", "funkcia berie text, nie celé číslo"},
      {"bezdia(1.5)", "funkcia berie text, nie desatinné číslo"},
      {"bezdia(x'41')", "funkcia berie text, nie binárne dáta"},
      {"bezdia(CAST(x'41ff' AS TEXT))", "text nie je platné UTF-8: chybný znak na bajte 1 (dĺžka 1)"},
  };
  // The cast takes the bytes over unchecked, so the function itself has to find the fault. Its
  // message counts bytes from 0: 41 is byte 0, ff is byte 1.
  for (const auto& b : bad) {
    auto r = eval(b.expr);
    ASSERT_FALSE(r) << b.expr;
    EXPECT_EQ(r.error().code, 1043) << b.expr;
    EXPECT_EQ(r.error().text, b.msg);
  }
}

// The contains test against folding the whole text and searching it: hits at either end,
// across the border of the pieces it folds, in multi-byte letters that fold to one byte
// and to two, after a NUL (which LIKE does not read past), and misses.
TEST(BezdiaContains, SameAsFoldingTheWholeText) {
  // The fillers are 5000 and 9002 bytes long, so both reach past the positions around 4096 tried
  // below. The second is made of two-byte letters that shrink to one when folded.
  const std::string filler_ascii(5000, 'x');
  std::string filler_accented;
  while (filler_accented.size() < 9000) filler_accented += "Žľť ";
  const char* needles[] = {"a", "ab", "zo", "c", "ss", "strasse", "zlta", "xa", "ž", "x\n"};
  const char* inserts[] = {"ab", "ZO", "Č", "Straße", "ŽLTÁ", "ß", "ź", "x\ny"};
  for (const std::string& filler : {filler_ascii, filler_accented}) {
    for (const char* ins : inserts) {
      // A position inside a multi-byte letter is moved on to the next boundary, so the insert does
      // not split it.
      for (size_t at : {size_t{0}, size_t{1}, size_t{4093}, size_t{4094}, size_t{4095}, size_t{4096}, size_t{4097},
                        filler.size()}) {
        std::string text = filler;
        at = std::min(at, text.size());
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;  // a boundary
        text.insert(at, ins);
        for (const char* n : needles) {
          // bezdia_contains folds the text but expects a needle that is already folded.
          std::string needle = bezdia_fold(n);
          bool want = bezdia_fold(text).find(needle) != std::string::npos;
          EXPECT_EQ(bezdia_contains(text, needle), want) << ins << " at " << at << ", needle " << n;
        }
      }
    }
  }
  using namespace std::string_literals;
  // The s suffix keeps the length, so the text really goes on after the NUL; without it the string
  // would end at "ab".
  EXPECT_TRUE(bezdia_contains("ab\0cd"s, "ab"));
  EXPECT_FALSE(bezdia_contains("ab\0cd"s, "cd"));
  EXPECT_TRUE(bezdia_contains("", ""));
  EXPECT_FALSE(bezdia_contains("", "a"));
}

TEST(BezdiaContains, NeedlesWithoutWildcards) {
  using namespace std::string_literals;
  EXPECT_TRUE(bezdia_contains_needle("ab"));
  // An empty needle, the LIKE wildcards % and _, and a NUL are turned down, since a plain search
  // would not treat them as LIKE does.
  EXPECT_FALSE(bezdia_contains_needle(""));
  EXPECT_FALSE(bezdia_contains_needle("a%b"));
  EXPECT_FALSE(bezdia_contains_needle("a_b"));
  EXPECT_FALSE(bezdia_contains_needle("a\0b"s));
}

// bezdia_obsahuje answers what the LIKE of the folded text answers, with the same errors.
TEST_F(BezdiaSql, ContainsAnswersAsLike) {
  struct Case {
    const char* text;  // an SQL expression
    const char* needle;
  } cases[] = {
      {"'Čakáme na schválenie'", "schval"}, {"'Čakáme'", "cak"},    {"'Čakáme'", "xyz"},
      {"NULL", "a"},                        {"''", "a"},            {"'a' || char(0) || 'b'", "b"},
      {"'ab'", "ab"},                       {"'ŽLTÝ kôň'", "zlty k"},
  };
  for (const auto& c : cases) {
    auto like = eval("bezdia(" + std::string(c.text) + ") LIKE '%" + c.needle + "%'");
    auto contains = eval("bezdia_obsahuje(" + std::string(c.text) + ", '" + c.needle + "')");
    ASSERT_TRUE(like && contains) << c.text;
    EXPECT_EQ(*contains, *like) << c.text << " / " << c.needle;
  }
  // With a % on either side the pattern is 50002 bytes, above SQLite's default limit of 50000 for
  // LIKE. The needle alone just fits, so bezdia_obsahuje has to count the wildcards too.
  const std::string long_needle(50'000, 'a');
  for (const std::string& expr :
       {std::string("5, 'a'"), std::string("x'41', 'a'"), std::string("CAST(x'41ff' AS TEXT), 'a'"),
        "'a', '" + long_needle + "'"}) {
    // Splits at the last ", " into text and needle, so that the same pair can be written as a
    // LIKE.
    auto comma = expr.rfind(", ");
    auto like = eval("bezdia(" + expr.substr(0, comma) + ") LIKE '%' || " + expr.substr(comma + 2) + " || '%'");
    auto contains = eval("bezdia_obsahuje(" + expr + ")");
    ASSERT_FALSE(like) << expr;
    ASSERT_FALSE(contains) << expr;
    EXPECT_EQ(contains.error().text, like.error().text) << expr;
  }
}

}  // namespace
}  // namespace tarvion
