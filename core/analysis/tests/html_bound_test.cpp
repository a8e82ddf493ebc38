#include "analysis/html_bound.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/html_clean.hpp"
#include "analysis/html_parse.hpp"
#include "analysis/tests/html_tree_dump.hpp"

namespace tarvion {
namespace {

std::string times(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The most <b> elements open at once in cleaned (well-formed) output.
size_t deepest_b(std::string_view html) {
  size_t open = 0, most = 0;
  for (size_t at = html.find("<"); at != std::string_view::npos; at = html.find("<", at + 1)) {
    if (html.substr(at, 3) == "<b>" || html.substr(at, 3) == "<b ") most = std::max(most, ++open);
    if (html.substr(at, 4) == "</b>") --open;
  }
  return most;
}

TEST(BoundHtml, ElementsDeeperThanTheLimitAreFlattenedWithTheirEndTags) {
  const size_t d = kMaxHtmlDepth;
  EXPECT_EQ(bound_html(times("<div>", d + 88) + "x" + times("</div>", d + 88) + "y"),
            times("<div>", d) + "x" + times("</div>", d) + "y");
  // Closings a parser implies do not count as depth.
  const std::string flat = times("<p>a", 2000) + times("<li>b", 2000) + times("<tr><td>c<td>d", 2000);
  EXPECT_EQ(bound_html(flat), flat);
  // Formatting elements closed by an outer end tag come back: that nesting grows (deep
  // down they are closed first), unless they are identical (a parser keeps three of those)
  // or were closed with their cell.
  std::string reopened;
  for (size_t i = 0; i < d + 10; ++i) reopened += "<div><b c=" + std::to_string(i) + ">t</div>";
  EXPECT_LE(deepest_b(sanitize_html(reopened)), kMaxFormattingDepth);
  EXPECT_LE(deepest_b(sanitize_html(times("<b>", d) + "x")), kMaxFormattingDepth);
  const std::string sloppy = "<table>" + times("<div><b>t</div><p><font face=Arial>u</p><li><i>v<li>w", 2000) +
                             times("<tr><td><font>x<td><b>y</td></tr>", 2000) + "</table>";
  EXPECT_EQ(bound_html(sloppy), sloppy);
  // Misnested formatting leaves the blocks open with a new copy of the element inside.
  std::string misnested = times("<b><p>x</b>y<i><div>z</i>", d);
  EXPECT_LT(bound_html(misnested).size(), misnested.size());
  EXPECT_EQ(bound_html("<b><span>x</b></span>"), "<b><span>x</b></span>");
  // Raw text beyond the limit goes whole; markup-looking raw text never counts.
  EXPECT_EQ(bound_html(times("<span>", d) + "<script>alert(1)</script><style>p{}</style>z"), times("<span>", d) + "z");
  const std::string raw = "<textarea>" + times("<div>", d + 5) + "</textarea><b>k</b>";
  EXPECT_EQ(bound_html(raw), raw);
  // Comments, doctype and a lone '<' pass as they are.
  const std::string other = "<!DOCTYPE html><!-- <div> --><!--> a < b <?x?>";
  EXPECT_EQ(bound_html(other), other);
}

TEST(BoundHtml, StartTagsPastTheBudgetAreFlattenedWithTheirEndTags) {
  const std::string in = times("<span>x</span>", kMaxHtmlElements + 500) + "<img src=a>y";
  EXPECT_EQ(bound_html(in), times("<span>x</span>", kMaxHtmlElements) + times("x", 500) + "y");
}

TEST(BoundHtml, OnlyTheFirstAttributesOfATagAreKept) {
  std::string tag = "<p", want = "<p";
  for (size_t i = 0; i < kMaxHtmlAttributes + 40; ++i) {
    std::string a = " a" + std::to_string(i) + (i % 2 ? "=\"v >\"" : "=v");
    tag += a;
    if (i < kMaxHtmlAttributes) want += a;
  }
  EXPECT_EQ(bound_html(tag + ">x</p>"), want + ">x</p>");
}

TEST(SanitizeHtml, DeepContentIsFlattenedAndItsTextKept) {
  std::string out = sanitize_html(times("<div><span>", 100000) + "koniec");
  EXPECT_EQ(out.find("koniec") + 6 + (kMaxHtmlDepth / 2) * (7 + 6), out.size());
  EXPECT_EQ(sanitize_html(out), out);
  // Misnesting that the parser turns into ever deeper nesting: the text stays.
  out = sanitize_html(times("<b><p>x</b>y<i><div>z</i>", 20000));
  EXPECT_EQ(std::count(out.begin(), out.end(), 'z'), 20000);
  EXPECT_LT(std::count(out.begin(), out.end(), '<'), 40 * 20000);
  EXPECT_EQ(sanitize_html(out), out);
}

const std::string kText = "Dobrý deň, ponúkame výhodné ceny; dopravu (zadarmo) aj 24 % zľavu na všetko.\n";
const std::string kLong = times(kText, 40);
// Tags the pre-pass drops, so that the text on either side of them joins.
const std::string kDeep = times("<div>", kMaxHtmlDepth);

// The tree of the stand-ins' parse, runs put back, against the parse of the plain pre-pass.
void expect_same_tree(const std::string& html) {
  const BoundHtml standing = bound_html_standing_in(html);
  const ParsedHtml plain(bound_html(html)), stood(standing.html);
  EXPECT_EQ(testing::html_tree_dump(stood, standing.stand_ins), testing::html_tree_dump(plain)) << html.substr(0, 200);
}

TEST(TextStandIns, LongTextReachesTheParserAsAStandIn) {
  const std::string html = times("<div>", 150'000) + std::string(750'000, 'x');
  const BoundHtml b = bound_html_standing_in(html);
  EXPECT_LT(b.html.size(), kMaxHtmlDepth * 5 + 100);
  EXPECT_EQ(b.stand_ins.runs.size(), 1u);
  expect_same_tree(html);
}

TEST(TextStandIns, LongAttributeValuesReachTheParserAsStandIns) {
  const std::string style = "font-family:Arial,sans-serif;font-size:14px;color:#333333;line-height:20px";
  const std::string html = "<a href=\"https://x.example/" + std::string(1'000'000, 'a') + "\" title='" +
                           std::string(500'000, 't') + "' style=\"" + style + "\">x</a>";
  const BoundHtml b = bound_html_standing_in(html);
  EXPECT_LT(b.html.size(), 200u);
  EXPECT_EQ(b.stand_ins.runs.size(), 3u);
  expect_same_tree(html);
}

TEST(TextStandIns, TheTreeIsTheSameWhereverTheTextStands) {
  const std::vector<std::string> cases = {
      kLong,
      "<p>" + kLong + "</p><p>" + kLong + "<b>" + kLong + "</b>" + kLong,
      "<pre>\n" + kLong + "</pre><textarea>\n" + kLong + "</textarea><title>" + kLong + "</title>",
      // Foster parenting, a column group, a select, misnested formatting.
      "<table>" + kLong + "<tr><td>" + kLong + "</td></tr>" + kLong + "</table>",
      "<table><colgroup>" + kLong + "<col></table>",
      "<select>" + kLong + "<option>" + kLong + "</select>",
      "<b><p>" + kLong + "</b>" + kLong + "<i><div>" + kLong + "</i>",
      // Character references, and ones the dropped tags join.
      "&amp" + kLong + "&#1234" + kLong + " &notin" + kLong + "&" + kLong,
      kDeep + "&<div>amp;" + kLong + kDeep + "&#<div>169" + kLong + "x<div>" + kLong,
      // Comments, bogus comments, CDATA and script content the pre-pass reads as text.
      "<!-- " + kLong + " -->" + kLong + "</ 1 " + kLong + "> " + kLong + "<? " + kLong + ">",
      "<svg><![CDATA[ a > " + kLong + " ]]><text>" + kLong + "</text></svg>" + kLong,
      "<script><!--<script></script>" + kLong + "--></script>" + kLong,
      "a < " + kLong + "<" + kLong + "</" + kLong,
      // Line ends as mail carries them, controls, NUL, malformed UTF-8.
      times(kText.substr(0, kText.size() - 1) + "\r\n", 40) + kLong + "\x01" + kLong + std::string(1, '\0') + kLong +
          "\xC3(" + kLong + "\xED\xA0\x80" + kLong,
      // Attribute values: quoted either way, with references, CR or a control, on elements
      // the parser clones, merges or reads the value of, and on an end tag.
      "<p title=\"" + kLong + "\" lang='" + kLong + "' class=" + kLong.substr(0, 40) + ">x</p><p title=\"a&amp;" +
          kLong + "\" lang=\"" + kLong + "\r\" dir=\"" + kLong + "\x01\">y</p>",
      "<b style=\"" + kLong + "\"><p>x</b>y<input type=\"hidden" + kLong + "\"><table><input type=\"hidden\"></table>",
      "<html lang=\"" + kLong + "\"><body class=\"" + kLong + "\"><isindex prompt=\"" + kLong + "\"></div title=\"" +
          kLong + "\"><math><annotation-xml encoding=\"" + kLong + "\"><div>z</div></annotation-xml></math>",
      // The stand-in's own mark in the text, raw or as a reference: no stand-ins.
      kLong +
          "\xEE\x80\x80"
          "abcde" +
          kLong,
      kLong + "&#xE000;aaaaa" + kLong,
      kLong + "&#57344aaaaa" + kLong,
  };
  for (const auto& html : cases) expect_same_tree(html);
  EXPECT_FALSE(bound_html_standing_in(cases[cases.size() - 1]).stand_ins.usable);
  EXPECT_FALSE(bound_html_standing_in(cases[cases.size() - 2]).stand_ins.usable);
  EXPECT_FALSE(bound_html_standing_in(cases[cases.size() - 3]).stand_ins.usable);
  EXPECT_GE(bound_html_standing_in(cases[1]).stand_ins.runs.size(), 4u);
}

}  // namespace
}  // namespace tarvion
