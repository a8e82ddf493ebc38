// Bounds the work of parsing hostile HTML. A tree builder checks scopes by walking its
// stack of open elements and compares each new attribute with the ones before it, so deep
// nesting and huge attribute lists cost time quadratic in their size. Before the parser
// sees the text, one linear pass estimates the open-element stack from the tags (with the
// closings a parser implies, scope boundaries, the re-opening of formatting elements as
// the parser keeps them listed, and the nesting misnested formatting leaves behind, erring
// towards deeper) and drops every start tag that would sit deeper than kMaxHtmlDepth, with
// its end tag: deeper content is flattened into its ancestor, its text kept. Past
// kMaxHtmlElements start tags (a 2 MB newsletter holds about 95,000) the rest of the text
// is flattened the same way, since even flat markup costs the parser time per tag. Only
// the first kMaxHtmlAttributes attributes of a tag are kept. Script, style and the other
// raw-text elements beyond either limit are dropped whole. For every character of text the
// parser looks up its last formatting element in its stack, so formatting deeper than
// kMaxFormattingDepth is flattened too: such start tags are dropped, and formatting that
// the parser would open again that deep is taken off its list by an end tag first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "analysis/html_stand_in.hpp"

namespace tarvion {

inline constexpr size_t kMaxHtmlDepth = 512;
inline constexpr size_t kMaxHtmlAttributes = 64;
inline constexpr size_t kMaxHtmlElements = 120'000;
// Formatting elements (b, i, a, font, ...) deeper than this are flattened as well.
inline constexpr size_t kMaxFormattingDepth = 64;

std::string bound_html(std::string_view html);

struct BoundHtml {
  std::string html;
  TextStandIns stand_ins;  // its runs are views into the input
};
// As bound_html, with the long plain runs of the text given as stand-ins.
BoundHtml bound_html_standing_in(std::string_view html);

}  // namespace tarvion
