// The hand-written scans against the patterns they stand for, run through RE2 the way the
// conversion used to run them: on a table of awkward inputs and on every short string
// built from HTML fragments.
#include <gtest/gtest.h>

#include <map>

#include "base/re2_util.hpp"
#include "guard/html_scan.hpp"
#include "guard/safe_text.hpp"

namespace tarvion {
namespace {

// Inputs at the edges of the patterns: unclosed tags and comments, ">" inside quotes, names that
// merely begin like a known one, elements crossing each other, and references with too many digits
// or no semicolon.
const char* const kTricky[] = {
    "",
    "plain text, no markup",
    "<p>a</p><P>b</P><br><BR/><br />c",
    "<a_b>x</a_b><a-b>y</a-b><1>z</1>< p>q</ p>",
    "<p\nclass=x\n>multi\nline</p\n>",
    "<img src=x/><input/ ><hr/>end",
    "<p title='a>b'>quoted gt</p>",
    "<<p>>double<</p>>",
    "<p",
    "<p>unclosed <b>bold",
    "text <",
    "</>&</ >",
    "<!-- a --><!---->  <!--->x<!-- unclosed",
    "<!-- one -- two --> <!--<!-- nested --> -->",
    "<STYLE>.a{}</STYLE >after<style\t>b</style\n>ok",
    "<style>x</stylex></style>y<styles>z</styles>",
    "<script><style></script>x</style>tail",
    "<style><script></style>x</script>tail",
    "<title>t</title><TITLE>u</TiTlE>v<template>w",
    "<svg><math></svg></math>m<select><option>o</select>",
    "<noscript>n</noscript >< noscript>k",
    "<div style=\"display:none\">a</div><DIV STYLE='DISPLAY:NONE'>b</DIV>",
    "<span style=\"color:#fff\">white</span><font color=white>w</font>",
    "<td bgcolor=\"#000\"><span style=\"color:white\">on black</span></td>",
    "<p hidden>h</p><p hidden=hidden>i</p><p data-hidden=1>j</p>",
    "&amp;&AMP;&#65;&#x41;&#X42;&#12345678;&#xD800;&#x110000;&nbsp;&shy;&unknown;&a;&toolongname;",
    "&#;&#x;&;&amp&#65",
    "a \t\r\f\u00A0 b\n \n \n\n\n\nc \n",
    "  lead\n\n\n\n trail  ",
    "<h1>T</h1><h7>x</h7><h10>y</h10></H6>z</blockquote></table></tr></li></div>",
    "< br>< /p><\nhr>x</pre></divx>",
    "P\u0159\u00EDli\u0161 <b>\u017Elu\u0165ou\u010Dk\u00FD</b> k\u016F\u0148",
    "<p\u00E9>accented name</p\u00E9>",
    "<p/>self</p>",
    "<a href=\"https://example.test/1\">odkaz</a>",
};

// The patterns, as the conversion wrote them.
std::vector<TagAt> tags_by_pattern(std::string_view text) {
  // The groups are the closing slash, the name and the self-closing slash. The middle part is lazy
  // so that a slash right before ">" falls into the last group; in "<input/ >" it does not stand
  // there, so that tag is not self-closing. The \b rejects "<a_b>" but accepts "<a-b>" with the
  // name "a". A ">" inside quotes still ends the tag.
  static const auto re = compile_pattern(R"((?s)<(/?)([a-zA-Z][a-zA-Z0-9]*)\b[^>]*?(/?)>)");
  std::vector<TagAt> out;
  for_each_match(*re, text, false, [&](const Match& m) {
    out.push_back({m.begin, m.end, m.groups[1] == "/", m.groups[2], m.groups[3] == "/"});
    return true;
  });
  return out;
}

std::vector<std::pair<size_t, size_t>> comments_by_pattern(std::string_view text) {
  // The closing "-->" may not share dashes with the opening, so "<!--->" is still open and runs on
  // to the next "-->". Without one, the comment takes the rest of the text.
  static const auto re = compile_pattern(R"((?s)<!--.*?(-->|$))");
  std::vector<std::pair<size_t, size_t>> out;
  for_each_match(*re, text, false, [&](const Match& m) {
    out.emplace_back(m.begin, m.end);
    return true;
  });
  return out;
}

std::string drop_by_pattern(std::string_view text, const std::string& n) {
  static std::map<std::string, std::unique_ptr<RE2>> compiled;
  // Each name's pattern is compiled on first use and kept, because the short-mix test calls this
  // for tens of thousands of strings. The name is pasted into the pattern unescaped, so it must be
  // plain letters.
  auto& re = compiled[n];
  // An element runs from its opening tag to the first closing tag of the same name, or to the end
  // of the text when there is none. "</stylex>" does not close "style", since only whitespace may
  // stand before the ">".
  if (!re) re = compile_pattern("(?s)<" + n + R"(\b[^>]*>.*?(</)" + n + R"(\s*>|$))");
  return replace_matches(*re, text, true, [](const Match&) { return " "; });
}

std::string plain_text_by_pattern(std::string_view html) {
  static const auto line_end =
      compile_pattern(R"(<\s*(br|/p|/div|/li|/tr|/h[1-6]|/blockquote|/table|hr)\b[^>]*>)");
  static const auto any_tag = compile_pattern(R"((?s)<[^>]*>)");
  static const auto reference =
      compile_pattern(R"(&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});)");
  static const auto blanks = compile_pattern(R"([ \t\r\f\x{a0}]+)");
  static const auto around_newline = compile_pattern(" ?\n ?");
  static const auto many_newlines = compile_pattern("\n{3,}");
  // The order matters. Line-ending tags go first, because the next step turns any remaining tag
  // into a space and the line break would be lost.
  std::string t = replace_matches(*line_end, html, true, [](const Match&) { return "\n"; });
  t = replace_matches(*any_tag, t, false, [](const Match&) { return " "; });
  // Marks each reference, so that the comparison sees which were taken, not their values.
  t = replace_matches(*reference, t, false,
                      [](const Match& m) { return "{" + std::string(m.groups[1]) + "}"; });
  // Blanks shrink to one before the newline step, which takes a single space from either side.
  // Only then do newlines stand next to each other to be counted: "b\n \n \n\n\n\nc" becomes six
  // in a row and ends as two.
  t = replace_matches(*blanks, t, false, [](const Match&) { return " "; });
  t = replace_matches(*around_newline, t, false, [](const Match&) { return "\n"; });
  t = replace_matches(*many_newlines, t, false, [](const Match&) { return "\n\n"; });
  return t;
}

// Runs the scanning functions in the same order as the pattern version and marks references with
// the same braces; a difference in either would show up as a false mismatch.
std::string plain_text_by_scan(std::string_view html) {
  std::string t = tags_to_spaces(line_ends_to_newlines(html));
  t = replace_references(t, [](std::string_view r) { return std::optional("{" + std::string(r) + "}"); });
  return collapse_blanks(t);
}

// Checks one text against every pair of scan and pattern. `elements` are the names tried for
// dropping; their order counts too, because the patterns drop them one after the other.
void expect_same_as_patterns(std::string_view text,
                             std::initializer_list<const char*> elements = {
                                 "style", "script", "title", "noscript", "svg", "select"}) {
  std::vector<TagAt> scanned;
  // Each search starts where the last tag ended, as successive pattern matches do, so tags cannot
  // overlap.
  for (auto t = next_tag(text, 0); t; t = next_tag(text, t->end)) scanned.push_back(*t);
  std::vector<TagAt> matched = tags_by_pattern(text);
  // Must be an ASSERT: it leaves this helper before the loop could index past the shorter list. It
  // does not end the calling test.
  ASSERT_EQ(scanned.size(), matched.size()) << text;
  for (size_t i = 0; i < scanned.size(); ++i) {
    EXPECT_EQ(scanned[i].begin, matched[i].begin) << text;
    EXPECT_EQ(scanned[i].end, matched[i].end) << text;
    EXPECT_EQ(scanned[i].closing, matched[i].closing) << text;
    EXPECT_EQ(scanned[i].name, matched[i].name) << text;
    EXPECT_EQ(scanned[i].self_closing, matched[i].self_closing) << text;
  }

  std::vector<std::pair<size_t, size_t>> comments;
  for (auto c = next_comment(text, 0); c; c = next_comment(text, c->end))
    comments.emplace_back(c->begin, c->end);
  EXPECT_EQ(comments, comments_by_pattern(text)) << text;

  for (std::string name : elements) {
    std::string dropped(text);
    drop_element(dropped, name);
    EXPECT_EQ(dropped, drop_by_pattern(text, name)) << name << " in " << text;
  }
  // All of them at once drops what the patterns drop one name after the other.
  std::vector<std::string_view> names(elements.begin(), elements.end());
  // `each` feeds the result for one name into the next, while `all` drops every name in one call.
  // The two must agree even when removing one element takes away another's opening or closing tag.
  std::string each(text), all(text);
  for (std::string_view name : names) each = drop_by_pattern(each, std::string(name));
  drop_elements(all, names);
  EXPECT_EQ(all, each) << text;

  EXPECT_EQ(plain_text_by_scan(text), plain_text_by_pattern(text)) << text;
}

// One name's element inside another's, either way round, and names only near a tag's.
TEST(HtmlScan, DropsElementsInTheirOrderAsOnePassPerNameWould) {
  // In the first text, dropping "style" first also takes the "</script>" inside it and leaves
  // "<script>a d", which then counts as unclosed and goes entirely, leaving one space. With
  // "script" first, " c</style>d" would remain. The second text, by the same order, ends as "
  // c</script>d".
  for (const char* t : {"<script>a<style>b</script>c</style>d", "<style>a<script>b</style>c</script>d",
                        "<SVG><title>x</title></svg>y<select>z", "<styles>x</styles><style_>y",
                        "<span>style</span><b>script", "<noscript><script>a</noscript>b</script>c"})
    expect_same_as_patterns(t);
}

TEST(HtmlScan, FindsWhatThePatternsFindOnAwkwardMarkup) {
  for (const char* t : kTricky) expect_same_as_patterns(t);
}

// Every string of up to four fragments: the places where the patterns' corners meet.
TEST(HtmlScan, FindsWhatThePatternsFindOnEveryShortMix) {
  // 16 fragments in four places give 65536 strings, each made of exactly four. "_" tests the word
  // boundary after a name, the mixed case of "<sTyle" tests case folding, and "&" followed by
  // "#x41;" or "amp;" forms a reference.
  const std::string_view parts[] = {"<",  ">",   "/",     "p",   "<br", " ",   "\n",  "<!--",
                                    "-->", "&", "#x41;", "amp;", "_",   "<sTyle", "</style", "\u00A0"};
  const size_t n = std::size(parts);
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b)
      for (size_t c = 0; c < n; ++c)
        for (size_t d = 0; d < n; ++d) {
          std::string s;
          for (size_t i : {a, b, c, d}) s += parts[i];
          // "style" is the only one of the default element names that these fragments can build.
          expect_same_as_patterns(s, {"style"});
          // Stops at the first failing mix, since one wrong rule would otherwise be reported for a
          // great many strings.
          if (HasFailure()) return;
        }
}

}  // namespace
}  // namespace tarvion
