#include "analysis/html_readback.hpp"

#include <gtest/gtest.h>

#include <string>

#include "analysis/html_bound.hpp"

namespace tarvion {
namespace {

// Feeds well-formed markup to the check: <x> opens, </x> closes, <x/> is a void element,
// anything else is text.
bool reads_back(std::string_view html) {
  ReadBackCheck check;
  while (!html.empty()) {
    if (html.front() != '<') {
      size_t lt = html.find('<');
      check.text(html.substr(0, lt));
      html.remove_prefix(lt == std::string_view::npos ? html.size() : lt);
      continue;
    }
    size_t gt = html.find('>');
    std::string_view tag = html.substr(1, gt - 1);
    html.remove_prefix(gt + 1);
    if (tag.front() == '/') {
      check.close();
    } else if (tag.back() == '/') {
      check.open(tag.substr(0, tag.size() - 1));
      check.close();
    } else {
      check.open(tag);
    }
  }
  return check.holds();
}

TEST(ReadBackCheck, HoldsOnlyForNestingAParserKeeps) {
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
      {"<pre>a</pre><style>p{}</style>", true},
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
      {"<table><style>p{}</style></table>", false},
      {"<span><rt>b</rt></span>", false},
      {"a\rb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(reads_back(c.html), c.holds) << c.html;

  ReadBackCheck nul;
  nul.raw(std::string_view("a\0b", 3));
  EXPECT_FALSE(nul.holds());
}

TEST(ReadBackCheck, NestingBeyondTheDepthBoundDoesNotHold) {
  std::string deep;
  for (size_t i = 0; i < kMaxHtmlDepth; ++i) deep += "<div>";
  EXPECT_TRUE(reads_back(deep + "x"));
  EXPECT_FALSE(reads_back(deep + "<br/>"));
}

}  // namespace
}  // namespace tarvion
