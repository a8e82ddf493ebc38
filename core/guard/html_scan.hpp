// Hand-written scans of HTML text for the visible-text conversion (safe_text.cpp). Each
// finds exactly what one fixed pattern would, written beside it, in a single pass without
// a regular-expression engine: the conversion runs on every opened message, whose HTML
// holds thousands of tags. Input is UTF-8 (html_to_safe_text makes it so); only ASCII
// letters fold, and "white space" is ASCII's, vertical tab included.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvion {

// One opening or closing tag: <(/?)([a-zA-Z][a-zA-Z0-9]*)\b[^>]*?(/?)>
struct TagAt {
  size_t begin = 0;
  size_t end = 0;  // one past the '>'
  bool closing = false;
  std::string_view name;  // as written
  bool self_closing = false;
};
std::optional<TagAt> next_tag(std::string_view text, size_t from);

// One comment: <!--.*?(-->|$)
struct SpanAt {
  size_t begin = 0;
  size_t end = 0;
};
std::optional<SpanAt> next_comment(std::string_view text, size_t from);

// Every <name\b[^>]*>.*?(</name\s*>|$), ASCII case-blind, replaced by one space; `name` is
// lower case. Answers whether anything was replaced.
bool drop_element(std::string& text, std::string_view name);
// drop_element for each of `names` (lower-case words) in their order. A name no tag of the
// text carries costs no pass: a replacement never forms a new tag, so it would find none.
void drop_elements(std::string& text, std::span<const std::string_view> names);

// Every <\s*(br|/p|/div|/li|/tr|/h[1-6]|/blockquote|/table|hr)\b[^>]*> (case-blind) by "\n".
std::string line_ends_to_newlines(std::string_view html);
// Every <[^>]*> by one space; without `empty_tags`, every <[^>]+> (a "<>" stays).
std::string tags_to_spaces(std::string_view html, bool empty_tags = true);
// Every &(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8}); by what `decode` answers for the
// part between '&' and ';', or kept as it is when that is nothing.
template <class Decode>
std::string replace_references(std::string_view text, Decode&& decode);
// Runs of [ \t\r\f\x{a0}] by one space, then " ?\n ?" by "\n", then \n{3,} by "\n\n".
std::string collapse_blanks(std::string_view text);

// The length of the reference body at `at` (just after '&', up to the ';'), 0 for none.
size_t reference_length(std::string_view text, size_t at);

template <class Decode>
std::string replace_references(std::string_view text, Decode&& decode) {
  std::string out;
  out.reserve(text.size());
  size_t copy = 0;
  for (size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i)) {
    size_t len = reference_length(text, i + 1);
    if (len == 0) {
      ++i;
      continue;
    }
    out.append(text, copy, i - copy);
    std::string_view body = text.substr(i + 1, len);
    if (std::optional<std::string> d = decode(body))
      out += *d;
    else
      out.append(text, i, len + 2);
    i += len + 2;
    copy = i;
  }
  out.append(text, copy);
  return out;
}

}  // namespace tarvion
