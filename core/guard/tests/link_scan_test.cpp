// The link and web-address scans against the patterns they stand for, run through RE2 the
// way the spam score used to run them: on a table of awkward and hostile inputs, on every
// short string built from the patterns' corner pieces, and on seeded random mixes of them
// with bytes that start no UTF-8 character.
#include <gtest/gtest.h>

#include <random>

#include "base/re2_util.hpp"
#include "guard/html_scan.hpp"
#include "guard/link_scan.hpp"

namespace tarvion {
namespace {

// Rows hold input only. What should be found in each comes from by_patterns(), so a new row needs
// no expected result.
const char* const kTrickyLinks[] = {
    "",
    "no links at all",
    "<a href=\"https://example.test/1\">odkaz</a>",
    "<A HREF='https://EXAMPLE.test/2'>Velke</A> <a\thref = x>tab</a>",
    "<a href=>empty</a><a href=\"\">quoted empty</a><a href=' x'>space</a>",
    "<a href=\"\"x\">two quotes</a><a href='\"x'>mixed</a><a href=\"x>gt</a>",
    "<a class=x href=y data-href=z>first href wins</a>",
    "<a data-href=z href=y>data first</a><a xhref=z href=y>x first</a>",
    "<a href=a href=b>two</a><a hrefx=1 href=2>prefix</a>",
    "<ab href=x>not a</ab><a_ href=x>underscore</a><a-b href=x>dash</a>",
    "<a\nhref\n=\n\"multi\nline\">\nt\n</a>",
    "<a href=x>unclosed <a href=y>second</a>",
    "<a href=x><b>bold</b> <i>and</i></a>",
    "<a href=x>a <> b <<c>> d</a>",
    "<a <a href=x>nested start</a>",
    "<a href=x></a ></a>",
    "<a href=x>no close",
    "<a href=x",
    "<a",
    "<a href=x>t</A><a href=y>u</a\n>v</a>",
    "<a href=x>&nbsp;&nbsp;text&nbsp;</a>",
    "http://a.test https://b.test/x?y=1 HTTP://C.TEST/ HtTpS://d.test",
    "http:// https:/ https//x httpss://x http://) (http://e.test/(x)) 'http://f.test'",
    "<http://g.test> \"http://h.test\" http://i.test\u00A0next http://\u017e.test/\u010d",
    "xhttp://j.test_http://k.test",
    "<a href=\"https://x.test/\u010d\">\u017elu\u0165ou\u010dk\u00fd</a>",
    "<a\u00e9 href=x>accented after a</a>",
    "<a href=x>\xff</a><a href=y>ok</a>",
    "<a \xff href=x>bad in tag</a><a href=y>ok</a>",
    "<a href=x\xff>bad in value</a>",
    "<a href=x>\xe2\x82</a>",
    "<a href=x>\xed\xa0\x80 surrogate \xc0\x80 overlong \xf4\x90\x80\x80 big</a>",
    "http://a.test/\xffrest http://b.test\xc3",
    "<a href=x>\xf4\x8f\xbf\xbf</a><a href=x>\xf5\x80\x80\x80</a>http://a.test/\xf7\x80\x80\x80",
    "<a href=x>\xc1\xbf</a><a href=x>\xc2\x80</a>http://a.test/\xc1\xbf http://b.test/\x80",
    "<a href=x>\xff</a><a href=y>\xff</a></a>",
    "<a href=x>t</a><a href=x>\xff<a href=y>u</a>",
};

// What one way of searching found. A link is its begin and end offsets, the target, the raw
// content and the content with tags turned to spaces; an address is only its offsets.
struct Found {
  std::vector<std::tuple<size_t, size_t, std::string, std::string, std::string>> links;
  std::vector<std::pair<size_t, size_t>> addresses;
  bool operator==(const Found&) const = default;
};

// The reference side. Patterns are static so that they are compiled once, as the tests below call
// this more than a quarter of a million times.
Found by_patterns(std::string_view text, size_t max) {
  static const auto link =
      compile_pattern(R"re((?s)<a\b[^>]*?\shref\s*=\s*["']?([^"'\s>]+)[^>]*>(.*?)</a>)re");
  static const auto inner_tag = compile_pattern(R"((?s)<[^>]+>)");
  static const auto url = compile_pattern(R"re(https?://[^\s<>"')]+)re");
  Found f;
  for_each_match(*link, text, true, [&](const Match& m) {
    // Each tag becomes one space, so "<b>bold</b> <i>and</i>" turns into " bold   and ". An empty
    // "<>" is left as it is, since the pattern wants at least one character between the brackets.
    std::string inner = replace_matches(*inner_tag, m.groups[2], false, [](const Match&) { return " "; });
    f.links.emplace_back(m.begin, m.end, m.groups[1], m.groups[2], inner);
    // Returning false ends the search. The link is stored before the test, so exactly `max` links
    // are kept when there are more.
    return f.links.size() < max;
  });
  // `max` limits links alone; addresses are collected to the end of the text.
  for_each_match(*url, text, true, [&](const Match& m) {
    f.addresses.emplace_back(m.begin, m.end);
    return true;
  });
  return f;
}

Found by_scans(std::string_view text, size_t max) {
  Found f;
  for (const LinkAt& l : html_links(text, max))
    f.links.emplace_back(l.begin, l.end, l.target, l.content, tags_to_spaces(l.content, false));
  // Each search resumes at the end of the last address, so addresses never overlap, as with the
  // pattern's successive matches.
  for (auto a = next_web_address(text, 0); a; a = next_web_address(text, a->end)) f.addresses.emplace_back(a->begin, a->end);
  return f;
}

void expect_same(std::string_view text, size_t max = 300) {
  Found want = by_patterns(text, max), got = by_scans(text, max);
  // Sizes are asserted first because the loop indexes both lists by the length of one. A failed
  // assertion leaves only this function, so long-running callers check HasFailure() themselves.
  ASSERT_EQ(got.links.size(), want.links.size()) << text;
  for (size_t i = 0; i < want.links.size(); ++i) EXPECT_EQ(got.links[i], want.links[i]) << i << " in " << text;
  EXPECT_EQ(got.addresses, want.addresses) << text;
}

TEST(LinkScan, FindsWhatThePatternsFindOnAwkwardMarkup) {
  for (const char* t : kTrickyLinks) expect_same(t);
  // The second run stops at the first link. In the row with "href=a href=b" two links are found
  // without the cap, with targets "a" and "2"; with it, only "a" remains.
  for (const char* t : kTrickyLinks) expect_same(t, 1);
}

TEST(LinkScan, FindsWhatThePatternsFindOnHostileRepeats) {
  auto repeat = [](std::string_view piece, size_t n, std::string_view tail = "") {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += piece;
    return s + std::string(tail);
  };
  // One closing tag for 3000 openings: the first opening takes it, and the other 2999 become its
  // content.
  expect_same(repeat("<a href=x>", 3000, "</a>"));
  expect_same(repeat("<a <a href=x ", 3000, "></a>"));
  expect_same(repeat("<a href=x>\xff", 3000, "</a>"));
  expect_same(repeat("<a href=x>t</a>", 400));  // past the cap of 300
  expect_same(repeat("<a href=\"", 3000, ">x</a>"));
  expect_same(repeat(" href=", 3000, "<a href=y>x</a>"));
  // One address of 21000 bytes, not 3000 short ones, because ":" and "/" may stand inside an
  // address.
  expect_same(repeat("http://", 3000));
  expect_same(repeat("<a href=x>http://y.test ", 1000, "</a>"));
}

// Every string of up to four pieces: the places where the patterns' corners meet.
TEST(LinkScan, FindsWhatThePatternsFindOnEveryShortMix) {
  // Five indices over 12 pieces give 248,832 strings. Five pieces are enough for a whole link,
  // such as "<a", " href=", "x", ">", "</a>".
  const std::string_view parts[] = {"<a", " href=", "x", "'", ">", "</a>", "<", " ", "\xff", "http://", "s", "<b>"};
  const size_t n = std::size(parts);
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b)
      for (size_t c = 0; c < n; ++c)
        for (size_t d = 0; d < n; ++d)
          for (size_t e = 0; e < n; ++e) {
            std::string s;
            for (size_t i : {a, b, c, d, e}) s += parts[i];
            expect_same(s);
            if (HasFailure()) return;
          }
}

TEST(LinkScan, FindsWhatThePatternsFindOnRandomMixes) {
  // Some pieces are parts of characters: "\xc3" followed by "\xa9" makes a valid two-byte one,
  // while either alone does not. Random joins therefore give both sound and broken UTF-8.
  const std::string_view parts[] = {"<a",   "<A", " href", "HREF", "=",    "\"",    "'",   ">",   "</a>", "</A>",
                                    "<",    "a",  "\t",    "\n",   "\xc3", "\xa9",  "\xe2\x82\xac", "\xf0", "\xf5", "\x80", "\xff",
                                    "http", "s",  "://",   ")",    "x",    "&nbsp;", "<>",  "_"};
  // The fixed seed makes a failing round come back on the next run with the same standard library.
  std::mt19937 rng(49);
  // Both bounds are inclusive, hence the minus one; a string has 1 to 40 pieces.
  std::uniform_int_distribution<size_t> pick(0, std::size(parts) - 1), length(1, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    // The length is drawn once, in the loop's initialiser, before any piece is picked.
    for (size_t i = 0, n = length(rng); i < n; ++i) s += parts[pick(rng)];
    expect_same(s);
    // Stops at the first failing mix, which keeps one fault from being reported thousands of
    // times.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace tarvion
