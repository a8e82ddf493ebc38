/*
 * Maps an element name to a set of bits, one for each property a caller may ask about. The table
 * is filled from lists of names on the first lookup and is only read after that. A name gets the
 * union of the lists it stands in, so one lookup answers all the questions about it.
 */
#include "analysis/html_tags.hpp"

#include <initializer_list>
#include <unordered_map>

namespace tarvion {
namespace {

using Table = std::unordered_map<std::string_view, uint32_t>;

// The keys are views of string literals, which last as long as the program, so the table can
// outlive this call without owning its names.
Table build() {
  Table t;
  auto add = [&t](uint32_t kind, std::initializer_list<std::string_view> names) {
    // A new name starts at 0 and each list adds its bit, so the order of the lists does not
    // matter. "h1" ends with kClosesParagraphTag, kHeadingTag and kKeptTag: 16 + 32 + 8192 = 8240.
    for (std::string_view n : names) t[n] |= kind;
  };
  add(kVoidTag, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                 "track", "wbr", "keygen", "image"});
  add(kRawTextTag, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"});
  add(kFormattingTag,
      {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
  add(kScopeTag, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"});
  add(kClosesParagraphTag,
      {"address", "article", "aside",  "blockquote", "center", "details", "dialog", "dir",     "div", "dl",
       "fieldset", "figcaption", "figure", "footer", "form",   "h1",      "h2",     "h3",      "h4",  "h5",
       "h6",      "header",  "hgroup", "hr",         "main",   "menu",    "nav",    "ol",      "p",   "pre",
       "section", "summary", "table",  "ul",         "li",     "dd",      "dt",     "listing"});
  add(kHeadingTag, {"h1", "h2", "h3", "h4", "h5", "h6"});
  add(kInlineTag, {"abbr", "acronym", "bdi", "bdo", "cite", "data", "del", "dfn", "ins", "kbd", "label", "mark",
                   "q", "rp", "rt", "ruby", "samp", "span", "sub", "sup", "time"});
  add(kPhrasingTag, {"a",    "abbr",   "acronym", "area", "b",      "bdi",   "bdo",   "br",    "cite", "code",
                     "data", "del",    "dfn",     "em",   "font",   "i",     "img",   "ins",   "kbd",  "map",
                     "mark", "q",      "rp",      "rt",   "rtc",    "ruby",  "s",     "samp",  "small", "span",
                     "strike", "strong", "style", "sub",  "sup",    "time",  "tt",    "u",     "var"});
  add(kMarkerTag, {"applet", "caption", "marquee", "object", "template", "td", "th"});
  add(kParagraphScopeTag, {"table", "td", "th", "caption"});
  // Subsets of the elements that stop a parser's search, so a check built on them errs
  // towards "not sure".
  add(kListItemStopTag, {"ul", "ol", "table", "td", "th", "caption"});
  // Has "dl" where the list item's stops have "ul" and "ol": a search for an open dd or dt goes on
  // past a list, and one for an open li goes on past a dl.
  add(kDefinitionStopTag, {"dl", "table", "td", "th", "caption"});
  add(kTableContextTag, {"table", "tbody", "thead", "tfoot", "tr", "colgroup"});
  add(kRowGroupTag, {"tbody", "thead", "tfoot"});
  // Of the raw text names only "style" is here.
  add(kKeptTag, {"a",       "abbr",   "acronym", "area",   "article", "aside",      "b",      "bdi",
                 "bdo",     "blockquote", "br",  "caption", "center", "cite",       "code",   "col",
                 "colgroup", "data",  "dd",      "del",    "details", "dfn",        "div",    "dl",
                 "dt",      "em",     "figcaption", "figure", "font", "footer",     "h1",     "h2",
                 "h3",      "h4",     "h5",      "h6",     "header",  "hgroup",     "hr",     "i",
                 "img",     "ins",    "kbd",     "li",     "map",     "mark",       "nav",    "ol",
                 "p",       "pre",    "q",       "rp",     "rt",      "rtc",        "ruby",   "s",
                 "samp",    "small",  "span",    "strike", "strong",  "style",      "sub",    "summary",
                 "sup",     "table",  "tbody",   "td",     "th",      "thead",      "time",   "tr",
                 "tt",      "u",      "ul",      "var",    "wbr"});
  return t;
}

}  // namespace

// Names compare byte for byte, so "DIV" gets 0 just as an unknown name does.
uint32_t html_tag_kinds(std::string_view name) {
  // Built once, even when several threads make the first call together.
  static const Table table = build();
  auto it = table.find(name);
  return it == table.end() ? 0 : it->second;
}

}  // namespace tarvion
