/*
 * Checks the helpers around RE2: rewriting of space classes, walking through matches in context,
 * and case folding limited to ASCII.
 */
#include <gtest/gtest.h>

#include "base/re2_util.hpp"

namespace tarvion {
namespace {

TEST(Re2Util, SpacedClassesIncludeVerticalTab) {
  EXPECT_EQ(spaced(R"(a\sb)"), R"(a[\t\n\x0b\f\r ]b)");
  // Inside brackets \s adds its characters without a second pair, and an escaped backslash before
  // s is left alone.
  EXPECT_EQ(spaced(R"([;\s]\S[^\]]\\s)"), R"([;\t\n\x0b\f\r ][^\t\n\x0b\f\r ][^\]]\\s)");
  auto re = compile_pattern(R"(a\sb)");
  EXPECT_TRUE(RE2::FullMatch("a\vb", *re));
}

TEST(Re2Util, MatchesKeepContext) {
  auto re = compile_pattern("(^|x)a");
  std::vector<size_t> starts;
  for_each_match(*re, "aaxa", false, [&](const Match& m) {
    starts.push_back(m.begin);
    return true;
  });
  // At 1 the ^ must not match, since the text before it still counts; the next hit is "xa" at 2.
  EXPECT_EQ(starts, (std::vector<size_t>{0, 2}));
  auto word = compile_pattern(R"(\bis\b)");
  EXPECT_FALSE(first_match(*word, "this", false));
}

TEST(Re2Util, FoldIsAsciiOnly) {
  auto re = compile_pattern("script");
  EXPECT_TRUE(first_match(*re, "<SCRIPT>", true));
  EXPECT_FALSE(first_match(*re, "<\u017FCRIPT>", true));  // long s does not fold to s
  auto m = first_match(*re, "x<ScRiPt>", true);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->groups[0], "ScRiPt");
  EXPECT_EQ(replace_matches(*re, "a SCRIPT b", true, [](const Match&) { return "_"; }), "a _ b");
}

}  // namespace
}  // namespace tarvion
