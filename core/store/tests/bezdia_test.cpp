#include "store/bezdia.hpp"

#include <gtest/gtest.h>

#include "store/db.hpp"
#include "store/store.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

struct FoldCase {
  const char* in;
  const char* out;
};

const FoldCase kCases[] = {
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
  for (const auto& c : kCases) EXPECT_EQ(bezdia_fold(c.in), c.out) << c.in;
}

class BezdiaSql : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = open_store(dir_ / "t.sqlite");
    ASSERT_TRUE(s) << core_error_display(s.error());
    store_ = *s;
  }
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
  for (const auto& c : kCases) {
    auto lk = store_.lock();
    auto st = lk->prepare("SELECT bezdia(?1)");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->bind(1, c.in));
    ASSERT_TRUE(*st->step());
    EXPECT_EQ(st->text(0), c.out);
  }
}

TEST_F(BezdiaSql, NullIsEmptyTextAndNonTextFails) {
  auto lk_null = eval("bezdia(NULL) = ''");
  ASSERT_TRUE(lk_null);
  EXPECT_EQ(*lk_null, "1");
  EXPECT_EQ(*eval("bezdia('ÁNO')"), "ano");

  struct Bad {
    const char* expr;
    const char* msg;
  } bad[] = {
      {"bezdia(5)", "Invalid function parameter type Integer at index 0"},
      {"bezdia(1.5)", "Invalid function parameter type Real at index 0"},
      {"bezdia(x'41')", "Invalid function parameter type Blob at index 0"},
      {"bezdia(CAST(x'41ff' AS TEXT))", "Conversion error from type Text at index: 0, invalid utf-8 sequence of 1 bytes from index 1"},
  };
  for (const auto& b : bad) {
    auto r = eval(b.expr);
    ASSERT_FALSE(r) << b.expr;
    EXPECT_EQ(r.error().code, 1043) << b.expr;
    EXPECT_EQ(r.error().text, b.msg);
  }
}

}  // namespace
}  // namespace tarvion
