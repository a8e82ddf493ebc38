// What the HTML tree-building rules make of an element name, as the cleaner, its pre-pass
// and its read-back check need it: one table, looked up once per tag.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvion {

enum HtmlTagKind : uint32_t {
  kVoidTag = 1u << 0,             // no content, no end tag
  kRawTextTag = 1u << 1,          // content is text up to the matching end tag
  kFormattingTag = 1u << 2,       // re-opened by the parser when closed from outside
  kScopeTag = 1u << 3,            // an end tag never closes past it
  kClosesParagraphTag = 1u << 4,  // its start tag closes an open paragraph
  kHeadingTag = 1u << 5,
  kInlineTag = 1u << 6,           // never taken for a block when formatting is misnested
  kPhrasingTag = 1u << 7,         // an open paragraph holds it as it is
  kParagraphScopeTag = 1u << 8,   // an open paragraph is out of a start tag's reach beyond it
  kListItemStopTag = 1u << 9,     // a new list item does not look for an open one beyond it
  kDefinitionStopTag = 1u << 10,  // the same for dd and dt
  kTableContextTag = 1u << 11,    // holds only table parts and whitespace
  kRowGroupTag = 1u << 12,
  kKeptTag = 1u << 13,            // the cleaner keeps it
  kMarkerTag = 1u << 14,          // bounds the re-opening of formatting elements inside it
};

// The kinds of a lower-case element name; 0 for a name none of them lists.
uint32_t html_tag_kinds(std::string_view name);

}  // namespace tarvion
