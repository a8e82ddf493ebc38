/*
 * Drives ReadBackCheck, which is told of each element and text in the order they are written and
 * answers whether a parser would rebuild the same nesting. A small reader turns literal markup
 * into those calls, so most expectations can be written as plain HTML. The tests cover nesting
 * that holds and nesting that does not, characters that do not survive a reading, the depth limit,
 * and real output of sanitize_html. Each piece of markup gets a fresh check, and its verdict is
 * read after the last call.
 */
#include "analysis/html_readback.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analysis/html_bound.hpp"
#include "analysis/html_clean.hpp"

namespace tarvion {
namespace {

// The only names that are closed without an end tag or a slash. Another void element, such as
// input, would stay open and become the parent of what follows.
bool is_void(std::string_view name) {
  return name == "area" || name == "br" || name == "col" || name == "hr" || name == "img" || name == "wbr";
}

// Feeds well-formed markup to the check: <x ...> opens (and closes a void element or one
// written <x/>), </x> closes, anything else is text. Attribute values hold no '>', style
// text no '<', as in the cleaner's output.
bool reads_back(std::string_view html) {
  ReadBackCheck check;
  while (!html.empty()) {
    if (html.front() != '<') {
      size_t lt = html.find('<');
      check.text(html.substr(0, lt));
      html.remove_prefix(lt == std::string_view::npos ? html.size() : lt);
      continue;
    }
    // A '>' must follow, with at least one character before it, since front() and back() are taken
    // of the tag below.
    size_t gt = html.find('>');
    std::string_view tag = html.substr(1, gt - 1);
    html.remove_prefix(gt + 1);
    if (tag.front() == '/') {
      // The end tag's name is not looked at: close() carries none, so the markup has to be
      // balanced for the calls to match it.
      check.close();
      continue;
    }
    const bool slash = tag.back() == '/';
    // The name ends at the first space or before the closing slash, whichever comes first: "col/"
    // has no space and size 4, so 3 characters are taken.
    std::string_view name = tag.substr(0, std::min(tag.find(' '), tag.size() - (slash ? 1 : 0)));
    check.open(name);
    if (slash || is_void(name)) check.close();
  }
  return check.holds();
}

TEST(ReadBackCheck, HoldsOnlyForNestingAParserKeeps) {
  // All rows are balanced; the false ones fail on what a parser does with them. A tr directly in a
  // table gets a tbody put around it, and a table or div inside a p closes that p even through a
  // span. A li within a nested ul holds, because the list keeps the outer li from being closed.
  struct {
    std::string_view html;
    bool holds;
  } cases[] = {
      {"<p><b>x</b><img/></p><div><h1>y</h1></div>", true},
      {"<table><tbody><tr><td><p>x</p></td></tr></tbody></table>", true},
      {"<table><caption>c</caption><colgroup><col/></colgroup>\n <thead><tr><th>h</th></tr></thead></table>", true},
      {"<li><ul><li>x</li></ul></li>", true},
      {"<dl><dt>a</dt><dd><dl><dd>b</dd></dl></dd></dl>", true},
      {"<ruby>a<rt>b</rt><rtc><rp>(</rp></rtc></ruby>", true},
      {"<pre>a</pre><style>p{}</style><table><style>p{}</style><tbody><style>q{}</style></tbody></table>", true},
      {"<p><div>x</div></p>", false},
      {"<p><span><table></table></span></p>", false},
      {"<h1><span><h2>x</h2></span></h1>", false},
      {"<li><div><li>x</li></div></li>", false},
      {"<dd><span><dt>x</dt></span></dd>", false},
      {"<a><span><a>x</a></span></a>", false},
      {"<table><tr><td>x</td></tr></table>", false},
      {"<tr><td>x</td></tr>", false},
      {"<div><td>x</td></div>", false},
      {"<table><col/></table>", false},
      {"<table><tbody>t</tbody></table>", false},
      {"<table><colgroup><style>p{}</style></colgroup></table>", false},
      {"<span><rt>b</rt></span>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(reads_back(c.html), c.holds) << c.html;

  // Style text is written raw, so CR there would read back as LF; NUL anywhere is dropped.
  ReadBackCheck cr, nul;
  // Text and raw go to the same object, so the expectation after text() must come before raw(): it
  // shows that the escaped CR alone did no harm.
  cr.text("a\rb");
  EXPECT_TRUE(cr.holds());
  cr.raw("a\rb");
  EXPECT_FALSE(cr.holds());
  // The length is given because a view made from the bare literal would end before the NUL.
  nul.value(std::string_view("a\0b", 3));
  EXPECT_FALSE(nul.holds());
}

TEST(ReadBackCheck, NestingBeyondTheDepthBoundDoesNotHold) {
  std::string deep;
  for (size_t i = 0; i < kMaxHtmlDepth; ++i) deep += "<div>";
  // Exactly the limit still holds, and text adds no level. One more element fails even when it is
  // closed at once.
  EXPECT_TRUE(reads_back(deep + "x"));
  EXPECT_FALSE(reads_back(deep + "<br/>"));
}

// Cleaned mail needs no second parse, ordinary or built to make the parser restructure
// the output: it is proved as it is written.
TEST(ReadBackCheck, HoldsForCleanedMail) {
  const char* mails[] = {
      "<table width=600><tr><td><a href=\"https://obchod.example/p/1\"><img src=\"https://cdn.example/i.jpg\" "
      "alt=\"Produkt\"></a></td><td><h3>Zľava 1</h3><p>Dobrý deň, <b>výhodné</b> ceny.</p></td></tr></table>",
      "<html><head><style>p.MsoNormal{margin:0}</style></head><body><div class=WordSection1><p class=MsoNormal>"
      "<span style='font-size:11pt'>Dobrý deň,<o:p></o:p></span></p><p class=MsoNormal>&nbsp;</p></div></body></html>",
      "<div dir=\"ltr\">Ahoj<br><br><div class=\"gmail_quote\"><div dir=\"ltr\">Dňa po 4. 3. napísal(a):<br></div>"
      "<blockquote class=\"gmail_quote\" style=\"margin:0 0 0 .8ex\"><ul><li>jedna<li>dve</ul><pre>\n  kód</pre>"
      "</blockquote></div></div>",
      "<h1>Správa</h1><ol><li><p>bod</p><ul><li>pod</li></ul></li></ol><dl><dt>a<dd>b</dl><hr><p>koniec &amp; "
      "<i>dovidenia</i></p>",
      "<h1>a<noscript><h1>b</h1></noscript>c</h1><li>a<x><li>b</li></x></li><a href=p>q<x><a href=r>s</a></x></a>",
      "<table><template>x<tr><td>y</td></tr></template></table><div><x><td>z</td></x></div><p><x><div>w</div></x>",
      "<ruby>a<x><rt>b</rt></x></ruby><dl><dd>c<x><dt>d</dt></x></dd></dl><b><p>x</b>y<i><div>z</i>",
      "<pre><x>\nq</x></pre>t&#13;u<img alt=\"&#13;\"><template><tr><td>v</td></tr></template>",
  };
  // Two independent proofs for each mail: the check accepts the written output, and a real second
  // cleaning returns the same bytes.
  for (const char* mail : mails) {
    std::string out = sanitize_html(mail);
    EXPECT_TRUE(reads_back(out)) << out;
    EXPECT_EQ(sanitize_html(out), out);
  }
}

}  // namespace
}  // namespace tarvion
