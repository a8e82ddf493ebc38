// Bounds the work of parsing hostile HTML. A tree builder checks scopes by walking its
// stack of open elements and compares each new attribute with the ones before it, so deep
// nesting and huge attribute lists cost time quadratic in their size. Before the parser
// sees the text, one linear pass estimates the open-element stack from the tags (with the
// closings a parser implies, scope boundaries, the re-opening of formatting elements and
// the nesting misnested formatting leaves behind, erring towards deeper) and drops every
// start tag that would sit deeper than kMaxHtmlDepth, with its end tag: deeper content is
// flattened into its ancestor, its text kept. Only the first kMaxHtmlAttributes attributes of a tag are kept. Script, style and
// the other raw-text elements beyond the limit are dropped whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvion {

inline constexpr size_t kMaxHtmlDepth = 512;
inline constexpr size_t kMaxHtmlAttributes = 64;

std::string bound_html(std::string_view html);

}  // namespace tarvion
