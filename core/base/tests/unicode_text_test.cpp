#include "base/unicode_text.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

TEST(UnicodeText, TrimTakesUnicodeWhiteSpaceFromBothEnds) {
  EXPECT_EQ(trim_white(" \t\n\xC2\xA0" "a b\xE3\x80\x80 \r"), "a b");  // NBSP, ideographic space
  EXPECT_EQ(trim_white("   "), "");
  EXPECT_EQ(trim_white(""), "");
  EXPECT_EQ(trim_white("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // zero-width space is not White_Space
}

// Trailing bytes that are no valid UTF-8 decode as the walk from the front decodes them: a
// bad or cut sequence is U+FFFD, which is not white space.
TEST(UnicodeText, TrimReadsBrokenSequencesAtTheEndAsTheyDecode) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a\xC2\xA0\xC2\xA0", "a"},          {"a\xC2", "a\xC2"},
      {"a\xC2\xA0\xA0", "a\xC2\xA0\xA0"}, {"a\xE3\x80\x80\xE3\x80", "a\xE3\x80\x80\xE3\x80"},
      {"\xC2\xA0\xC2\xA0", ""},            {"\xE3\x80\x80x\xE3\x80\x80 ", "x"},
      {"\xC3\xA9 \xC2\xA0", "\xC3\xA9"},   {"\xFF\xC2\xA0", "\xFF"},
      {"a \xC2\xA0\xE2\x80\x8B\xC2\xA0", "a \xC2\xA0\xE2\x80\x8B"}};
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_white(text), trimmed);
}

TEST(UnicodeText, LowerIsTheFullMapping) {
  EXPECT_EQ(lower_full("Jan.NOVAK@Example.SK"), "jan.novak@example.sk");
  EXPECT_EQ(lower_full("ŽOFIA ĽUBICA"), "žofia ľubica");
  EXPECT_EQ(lower_full("ẞ"), "ß");
  EXPECT_EQ(lower_full("İ"), "i\xCC\x87");
  EXPECT_EQ(lower_full("ΟΔΟΣ"), "οδος");
}

TEST(UnicodeText, FoldCompatibilityReadsTheTextAsShown) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"service\uFF20banka.sk", "service@banka.sk"},             // fullwidth at-sign
      {"\uFF53\uFF45\uFF52\uFF56\uFF49\uFF43\uFF45\uFE6Bbanka\uFF0Esk", "service@banka.sk"},
      {"www.ban\u200Bka.sk\u202E", "www.banka.sk"},             // zero-width space, bidi override
      {"pay\u00ADpal\u2066.com\u2069", "paypal.com"},           // soft hyphen, isolate
      {"\u017Diar \uFB01rma", "\u017Diar firma"},               // letters with marks stay; ligature splits
      {"plain@ascii.sk", "plain@ascii.sk"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(fold_compatibility(in), want) << in;
}

TEST(UnicodeText, ComposedJoinsMarksAndKeepsTheRest) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Z\u030Cofia", "\u017Dofia"},  // decomposed caron
      {"\u017Dofia", "\u017Dofia"},   // already composed
      {"Ma\u0301tikova\u0301", "M\u00E1tikov\u00E1"},
      {"\uFB01rma \uFF20", "\uFB01rma \uFF20"},  // compatibility forms are not folded
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(composed(in), want) << in;
}

}  // namespace
}  // namespace tarvion
