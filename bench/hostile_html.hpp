// Hostile HTML of a given size for the cleaning and message-opening benches: deep nesting,
// unclosed and misnested elements, deep formatting over long text, dense markup, huge
// attribute lists, long values, many links; and an ordinary newsletter of the same size as
// their floor.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarvion::bench {

struct HostileHtml {
  std::string name;
  std::string html;
};

// Pieces repeated to `size` bytes, then `tail`.
inline std::string repeat_to(size_t size, const std::function<std::string(size_t)>& piece, std::string tail = "x") {
  std::string s;
  // The length is tested before a piece goes in whole, so the result runs past `size`: for 12
  // bytes of a 5-byte div tag three pieces make 15, and the tail 16. An empty piece would never
  // end the loop.
  for (size_t i = 0; s.size() < size; ++i) s += piece(i);
  return s + tail;
}

// Every table closes before the next opens, so the nesting stays flat at any size; the counter
// makes the links and headings differ.
inline std::string newsletter_html(size_t size) {
  return repeat_to(size, [](size_t i) {
    return "<table width=600><tr><td><a href=\"https://obchod.example/p/" + std::to_string(i) +
           "\"><img src=\"https://cdn.example/i.jpg\" alt=\"Produkt\"></a></td><td><h3>Zľava " + std::to_string(i) +
           "</h3><p>Dobrý deň, <b>výhodné</b> ceny.</p></td></tr></table>";
  });
}

// The documents are all built up front and the braced list is copied into the vector, so a call
// briefly holds about twice their sum.
inline std::vector<HostileHtml> hostile_html(size_t size) {
  auto repeat = [size](const std::function<std::string(size_t)>& piece) { return repeat_to(size, piece); };
  // `depth` openings, then text to `size`.
  auto deep_then_text = [size](const std::string& opening, size_t depth) {
    std::string s;
    for (size_t i = 0; i < depth; ++i) s += opening;
    // The min keeps the unsigned subtraction from wrapping: 150,000 div tags are 750,000 bytes, so
    // a size of 2,097,152 leaves 1,347,152 of text, while a size under 750,000 leaves none and the
    // result exceeds it.
    return s + std::string(size - std::min(size, s.size()), 'x');
  };
  std::string attrs = "<div";
  // Numbered names, because an HTML parser drops a repeated attribute name and the list would
  // shrink to one.
  for (size_t i = 0; attrs.size() < size; ++i) attrs += " a" + std::to_string(i) + "=1";
  attrs += ">x</div>";
  return {
      {"deep <div> nesting", repeat([](size_t) { return "<div>"; })},
      {"150,000-deep <div>, then text", deep_then_text("<div>", 150'000)},
      {"deep table nesting", repeat([](size_t) { return "<table><tr><td>"; })},
      {"unclosed formatting, unique attributes", repeat([](size_t i) { return "<b id=" + std::to_string(i) + ">"; })},
      {"unclosed mixed inline", repeat([](size_t) { return "<span><i><u><font><em>t"; })},
      {"reopened formatting", repeat([](size_t i) {
         std::string s = "<div>";
         // Values run on from piece to piece (i = 1 gives 12 to 23), so no two b elements are
         // alike: HTML parsing keeps at most three identical ones to reopen, which would cap the
         // work.
         for (int k = 0; k < 12; ++k) s += "<b c=" + std::to_string(i * 12 + k) + ">";
         // The div closes over the open b elements, and the x after it makes the parser reopen
         // them.
         return s + "</div>x";
       })},
      {"misnested formatting", repeat([](size_t) { return "<b><p>x</b>y<i><div>z</i>"; })},
      {"misnested formatting, unique attributes", repeat([](size_t i) {
         return "<b id=" + std::to_string(i) + "><p>x</b><div><i class=" + std::to_string(i) + ">y</div>";
       })},
      {"unclosed links", repeat([](size_t i) { return "<a href=\"#" + std::to_string(i) + "\"><span>x"; })},
      {"links in links across blocks", repeat([](size_t) { return "<a href=x><div><a href=y>z</div>"; })},
      {"many links", repeat([](size_t i) {
         // The address cycles through 997 hosts while the text names another: i = 1000 points at
         // host a3 and shows host b.
         return "<a href=\"https://a" + std::to_string(i % 997) + ".example/x\">https://b.example/" + std::to_string(i) +
                "</a> ";
       })},
      {"character references", repeat([](size_t) { return "&amp;&#x10FFFF;&lt;&nbsp;&notin;"; })},
      {"table parts outside tables", repeat([](size_t) { return "<tr><td>x<caption><col><tbody>y"; })},
      {"deep formatting, then text", deep_then_text("<b>", 512)},
      {"formatting reopened deep, then text", deep_then_text("<div><b>x</div><div>", 512)},
      {"dense flat markup", repeat([](size_t) { return "<span>x</span>"; })},
      {"stray table rows", repeat([](size_t) { return "<tr>x"; })},
      {"one tag, huge attribute list", attrs},
      {"long attribute value", "<a href=\"https://x.example/" + std::string(size * 2 / 3, 'a') + "\" title=\"" +
                                   std::string(size / 3, 't') + "\">x</a>"},
  };
}

}  // namespace tarvion::bench
