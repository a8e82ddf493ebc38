/*
 * Runs small pieces of markup through sanitize_html and sanitize_imported_html and compares the
 * answers byte for byte with written expectations, so attribute order, quoting and escaping count
 * as much as what is kept. Most tests are tables of input and expected output walked by one loop,
 * where a failing row is reported and the rest still run. The read-back test also feeds each
 * answer to the cleaner again and expects it unchanged, and the last test cares only that very
 * deep input returns with its text. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "analysis/html_clean.hpp"

namespace tarvion {
namespace {

// One row of a table. Both fields are C strings, so a raw NUL would end the row early; a row that
// needs one writes it as a reference such as &#0;.
struct Case {
  const char* in;
  // May be null only in OutputReadsBackAsTheCleanedTree, which then checks that a second cleaning
  // changes nothing; the other loops compare it unconditionally.
  const char* want;
};

TEST(SanitizeHtml, Table) {
  Case cases[] = {
      {"", ""},
      {"<p>a<script>alert(1)</script>b</p>", "<p>ab</p>"},
      {"<style>p{color:red}</style><p>x</p>", "<style>p{color:red}</style><p>x</p>"},
      {"<a href=\"ftp://x.sk/f\">f</a>", "<a rel=\"noopener noreferrer\">f</a>"},
      {"<a href=\"tel:+421900\">t</a>", "<a rel=\"noopener noreferrer\">t</a>"},
      {"<a href=\"https://x.sk/?a=1&amp;b=2\" target=_blank rel=opener>x</a>",
       "<a href=\"https://x.sk/?a=1&amp;b=2\" rel=\"noopener noreferrer\">x</a>"},
      {"<img src=\"cid:logo@x\"><img src=\"data:image/png;base64,AAAA\"><img src=\"a/b.png\">",
       "<img src=\"cid:logo@x\"><img src=\"data:image/png;base64,AAAA\"><img src=\"a/b.png\">"},
      {"<img src=\"file:///etc/passwd\" alt=x>", "<img alt=\"x\">"},
      {"<div onclick=\"x()\" data-foo=1 class=c style=\"color:red\" id=i>d</div>",
       "<div class=\"c\" style=\"color:red\">d</div>"},
      {"<form action=/x><input value=v>text<iframe src=x></iframe><my-tag>m</my-tag></form>",
       "textm"},
      {"<html><head><title>T</title><style>b{}</style></head><body bgcolor=red><p>x</body></html>",
       "T<style>b{}</style><p>x</p>"},
      {"a<!-- komentar -->b", "ab"},
      {"<p title='a\"b<c>&amp;'>&lt;x&gt;</p>", "<p title=\"a&quot;b&lt;c&gt;&amp;\">&lt;x&gt;</p>"},
      {"<table><tr><td colspan=2 onclick=x>c</td></tr></table>",
       "<table><tbody><tr><td colspan=\"2\">c</td></tr></tbody></table>"},
      {"<pre>\n\nkod</pre>", "<pre>\n\nkod</pre>"},
      {"<br/><hr size=2><wbr>", "<br><hr size=\"2\"><wbr>"},
      {"<a href=\"mailto:a@b.sk\" hreflang=sk>m</a>",
       "<a href=\"mailto:a@b.sk\" hreflang=\"sk\" rel=\"noopener noreferrer\">m</a>"},
      {"<a href=\"http://exa mple.sk/\">h</a>", "<a rel=\"noopener noreferrer\">h</a>"},
      {"<a href=\"https://\">h</a><a href=\"http://x.sk:99999/\">p</a>",
       "<a rel=\"noopener noreferrer\">h</a><a rel=\"noopener noreferrer\">p</a>"},
      // Written as the engine reads it: the host decoded, the authority ending at a backslash.
      {"<a href=\"http://%65x.sk/\">e</a>",
       "<a href=\"http://ex.sk/\" rel=\"noopener noreferrer\">e</a>"},
      {"<a href=\"https://zly.ru\\@banka.sk/\">b</a>",
       "<a href=\"https://zly.ru/@banka.sk/\" rel=\"noopener noreferrer\">b</a>"},
      {"<a href=\"https://ZLY.ru&#92;&#64;banka.sk\">b</a>",
       "<a href=\"https://zly.ru/@banka.sk\" rel=\"noopener noreferrer\">b</a>"},
      {"<a href=\"https://ba&#9;nka.sk/a b\">b</a>",
       "<a href=\"https://banka.sk/a%20b\" rel=\"noopener noreferrer\">b</a>"},
      {"<a href=\"https://user@/x\">b</a><a href=\"https://x.sk:8a/\">c</a>",
       "<a rel=\"noopener noreferrer\">b</a><a rel=\"noopener noreferrer\">c</a>"},
      {"<img src=\"http://0x7f.1/i.png\">", "<img src=\"http://127.0.0.1/i.png\">"},
      {"<a href=\"https://[::1]:8080/x\">h</a>",
       "<a href=\"https://[::1]:8080/x\" rel=\"noopener noreferrer\">h</a>"},
      // Web references written in the form that reads alike against any base.
      {"<img src=\"https:t.sk/a.png\"><img src=\"HTTPS:/t.sk/b\"><img src=\"//t.sk/c\">",
       "<img src=\"https://t.sk/a.png\"><img src=\"https://t.sk/b\"><img src=\"https://t.sk/c\">"},
      {"<img src=\" &#x68;ttp://t.sk/a\"><img src=\"h&#x74;tp://t.sk/b\"><img src=\"&#9;http:\\\\t.sk\\c?x\\y\">",
       "<img src=\"http://t.sk/a\"><img src=\"http://t.sk/b\"><img src=\"http://t.sk/c?x\\y\">"},
      {"<img src=\"\\\\t.sk\\d\"><a href=\"ht\ntp://t.sk/e\">e</a>",
       "<img src=\"https://t.sk/d\"><a href=\"http://t.sk/e\" rel=\"noopener noreferrer\">e</a>"},
      // A scheme-relative reference whose host no web address may hold is dropped, not kept
      // as an https one that the next cleaning would drop.
      {"<a href=\"//r&gt;&lt;td\">l</a><img src=\"//a b/\">", "<a rel=\"noopener noreferrer\">l</a><img>"},
  };
  // The input is streamed as the failure message because the rows have no names. The comparison is
  // of contents, since sanitize_html's answer is a string and not a pointer.
  for (const auto& c : cases) EXPECT_EQ(sanitize_html(c.in), c.want) << c.in;
}

// The first two rows are where the two cleaners part: here the style element goes and the tel:
// address stays, while sanitize_html does the reverse. The last two rows give the same answer from
// both, which shows that scripts and other refused schemes are not loosened for imported markup.
TEST(SanitizeImportedHtml, DiffersOnlyInStyleAndTel) {
  Case cases[] = {
      {"<style>p{color:red}</style><p>x</p>", "<p>x</p>"},
      {"<a href=\"tel:+421900\">t</a>",
       "<a href=\"tel:+421900\" rel=\"noopener noreferrer\">t</a>"},
      {"<p>a<script>x</script>b</p>", "<p>ab</p>"},
      {"<a href=\"ftp://x\">f</a>", "<a rel=\"noopener noreferrer\">f</a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_imported_html(c.in), c.want) << c.in;
}

// Hostile markup: the expected output is checked here; the browser check in the
// integration tests re-parses the same outputs in Chromium.
TEST(SanitizeHtml, KnownAttacks) {
  // The address rows depend on the scheme being judged after references are decoded and after the
  // characters a URL parser ignores are removed: java&#9;script: is javascript: once the tab is
  // gone. The textarea and xmp rows hold markup the parser reads as plain text, so it must come
  // out escaped when the element around it is dropped. In the row with </STYLE</style> the first
  // piece is no end tag, as a '<' follows the name, so it becomes part of the style text; the
  // expected answer is a style element with nothing in it.
  Case cases[] = {
      {"<a href=\"java&#9;script:alert(1)\">x</a>", "<a rel=\"noopener noreferrer\">x</a>"},
      {"<a href=\"  JaVaScRiPt:alert(1)\">x</a>", "<a rel=\"noopener noreferrer\">x</a>"},
      {"<a href=\"&#1;javascript:alert(1)\">x</a>", "<a rel=\"noopener noreferrer\">x</a>"},
      {"<a href=\"java\nscript:alert(1)\">x</a>", "<a rel=\"noopener noreferrer\">x</a>"},
      {"<a href=\"vbscript:msgbox\">x</a>", "<a rel=\"noopener noreferrer\">x</a>"},
      {"<a href=\"data:text/html,<script>alert(1)</script>\">x</a>", "<a rel=\"noopener noreferrer\">x</a>"},
      {"<img src=\"data:text/html;base64,PHNjcmlwdD4=\">", "<img>"},
      {"<img src=x onerror=alert(1)>", "<img src=\"x\">"},
      {"<svg><script>alert(1)</script><a href=\"javascript:x\">s</a></svg>t", "t"},
      {"<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>", ""},
      {"<svg><style>&lt;img src=x onerror=alert(1)&gt;</style></svg>", ""},
      {"<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>", ""},
      {"<style>a{}</style x></style><script>alert(1)</script>", "<style>a{}</style>"},
      {"<style>a{}</STYLE</style>", "<style></style>"},
      {"<textarea><script>alert(1)</script></textarea>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<iframe srcdoc=\"<script>alert(1)</script>\"></iframe>", ""},
      {"<xmp><img src=x onerror=alert(1)></xmp>", "&lt;img src=x onerror=alert(1)&gt;"},
      {"<a href=\"x\" style=\"x\" onmouseover=alert(1)>x</a>",
       "<a href=\"x\" style=\"x\" rel=\"noopener noreferrer\">x</a>"},
      {"<!--<img src=x onerror=alert(1)>-->", ""},
      {"<template><img src=x onerror=alert(1)></template>", ""},
      // The reader runs no scripts and renders no templates: neither's text is shown.
      {"<p>a<noscript>Zapni JavaScript.</noscript>b<template><p>skryté</p></template>c</p>", "<p>abc</p>"},
      {"<table><tr><td>a<template>x</template></td></tr></table>", "<table><tbody><tr><td>a</td></tr></tbody></table>"},
      {"<object data=\"javascript:alert(1)\"></object><embed src=javascript:x>", ""},
      {"<base href=\"javascript:/\"><a href=\"x\">y</a>", "<a href=\"x\" rel=\"noopener noreferrer\">y</a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_html(c.in), c.want) << c.in;
}

// Unwrapping an element can leave nesting a parser restructures when it reads the output
// back; such an element is written as its content, so cleaning again changes nothing.
TEST(SanitizeHtml, OutputReadsBackAsTheCleanedTree) {
  // In the first row the parser nests the inner h1 because x stands between the two headings. With
  // x unwrapped, h1 would stand directly in h1, and a parser would close the outer one there, so
  // only the inner text b is written. In the third row the div closes the open p, and the later
  // </p> finds none to close, which makes the parser create the empty paragraph at the end. In the
  // pre row the newline follows label, so it is real text; the output needs a second newline for a
  // parser to drop.
  Case cases[] = {
      {"<h1>a<x><h1>b</h1></x>c</h1>", "<h1>abc</h1>"},
      {"<li>a<form><li>b</li></form></li>", "<li>ab</li>"},
      {"<p>a<x><div>x</div></x>b</p>", "<p>a</p><div>x</div>b<p></p>"},
      {"<p><x><table><tr><td>x</td></tr></table></x>y</p>",
       "<p></p><table><tbody><tr><td>x</td></tr></tbody></table>y<p></p>"},
      {"<pre><label>\nx</label></pre>", "<pre>\n\nx</pre>"},
      {"<ruby>a<span><rt>b</rt></span></ruby><dl><dd>c<span><dt>d</dt></span></dd></dl>", nullptr},
      {"<table><template><tr><td>x</td></tr></template></table><a href=x>a<div><a href=y>b</a></div></a>", nullptr},
      {"a&#13;b<img alt=\"&#13;&#0;\">", nullptr},
      // Characters the input stream would read as U+FFFD where they stand as they are.
      {"a&#1;b&#x7F;c&#x81;d&#xFDD0;e&#x10FFFF;f<img alt=\"&#x1F;&#xFFFE;\" title=\"&#x8;\">",
       "a&#x1;b&#x7F;c&#x81;d&#xFDD0;e&#x10FFFF;f<img alt=\"&#x1F;&#xFFFE;\" title=\"&#x8;\">"},
      {"<div><p>a<b><ul><li>x</ul><table>4<tr><td>c</table><pre>\n\nq</pr></table></noscript>y</p>e><no<table>"
       "<tr><td>x</td></tr></table></noscript>s<h1>t{/h1></noscript><pre>\n\nq</pre><noscript><h1/div>",
       nullptr},
  };
  for (const auto& c : cases) {
    std::string once = sanitize_html(c.in);
    // Rows with a null want skip the exact comparison; comparing a string with a null pointer
    // would be undefined behaviour.
    if (c.want) {
      EXPECT_EQ(once, c.want) << c.in;
    }
    // The answer must be a fixed point: if a parser rebuilt the tree differently from what was
    // written, the second cleaning would give other bytes.
    EXPECT_EQ(sanitize_html(once), once) << c.in;
    // The imported variant is held to the same rule on the same inputs, without a written
    // expectation of its own.
    EXPECT_EQ(sanitize_imported_html(sanitize_imported_html(c.in)), sanitize_imported_html(c.in)) << c.in;
  }
}

// The 20000 elements are never closed in the input, so the parser has to close them all at its
// end. Code that recursed once per level would overflow the stack and take the whole test program
// down instead of failing one check. What the output looks like is left open here; only the return
// of the call and the survival of the text are checked.
TEST(SanitizeHtml, DeepNestingDoesNotExhaustTheStack) {
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<div>";
  std::string out = sanitize_html(deep + "x");
  EXPECT_NE(out.find("x"), std::string::npos);
}

}  // namespace
}  // namespace tarvion
