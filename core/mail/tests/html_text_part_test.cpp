/*
 * Runs html_to_text_part over a table of HTML bodies and their expected plain text, then calls
 * decode_html_char_refs directly on inputs where it must leave line feeds and markup alone.
 */
#include "mail/html_text_part.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

struct Case {
  const char* html;
  const char* text;
};

TEST(HtmlTextPart, Table) {
  const Case cases[] = {
      {"<p>Dobr&yacute;&nbsp;de&#328;</p><ul><li>jeden</li><li>dva</li></ul>",
       "Dobrý\u00a0deň\n\n\u2022 jeden\n\n\u2022 dva"},
      {"a<br>b", "a\nb"},
      {"a<BR >b", "a\nb"},
      {"a<br/>b", "a\nb"},
      {"&lt;b&gt; stays &#x3C;text&#62;", "<b> stays <text>"},
      {"before<span class=\"x", "before"},
      {"<div>x   </div>  \r\n<div>y</div>", "x\n\n\ny"},
      {"<h1>T</h1><script>var a=1;</script><!-- c -->z", "T\nvar a=1;z"},
      {"1 > 0 &amp; 2&gt;1", "1 > 0 & 2>1"},
      {"<  >x</P>", "x"},
      {"\n\n  &amp;lead", "&lead"},
      {"a<<b>c", "ac"},
      // A reply: the attribution line, then the original quoted line by line, nested quotes deeper.
      {"<p>Ok.</p><div>Jana napísal(a):</div><blockquote style=\"x\"><pre>Ahoj,\n\nprídeš?</pre>"
       "<blockquote>staré</blockquote></blockquote>za",
       "Ok.\n\nJana napísal(a):\n\n> Ahoj,\n>\n> prídeš?\n> > staré\n>\nza"},
      {"</blockquote>x", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_to_text_part(c.html), c.text) << c.html;
}

// Only references are replaced here, tags are not interpreted: the "<" in "x<y" stays. The unknown
// &bogus; is kept as written, while &#0; names no usable character and becomes U+FFFD.
TEST(HtmlTextPart, CharRefsKeepLineFeedsAndUnknownNames) {
  EXPECT_EQ(decode_html_char_refs("\n&amp;\n&bogus; &#0;"), "\n&\n&bogus; \uFFFD");
  EXPECT_EQ(decode_html_char_refs("x<y &amp; z"), "x<y & z");
}

}  // namespace
}  // namespace tarvion
