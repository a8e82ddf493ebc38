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

TEST(UnicodeText, LowerIsTheFullMapping) {
  EXPECT_EQ(lower_full("Jan.NOVAK@Example.SK"), "jan.novak@example.sk");
  EXPECT_EQ(lower_full("ŽOFIA ĽUBICA"), "žofia ľubica");
  EXPECT_EQ(lower_full("ẞ"), "ß");
  EXPECT_EQ(lower_full("İ"), "i\xCC\x87");
  EXPECT_EQ(lower_full("ΟΔΟΣ"), "οδος");
}

}  // namespace
}  // namespace tarvion
