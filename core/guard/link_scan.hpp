// Hand-written scans for the links and web addresses the spam score reads (spam.cpp). Each
// finds exactly what one fixed pattern, written beside it, finds with the pattern engine's
// leftmost-first rules, in one linear pass: the score runs on every opened message, whose
// HTML may hold thousands of links. Only ASCII letters fold and "white space" is ASCII's,
// vertical tab included. Like the engine, "any character" is one UTF-8 sequence (a lead
// byte C2-F4 with its continuation bytes, ASCII alone); a byte that starts none ends a run.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvion {

// One match of (?s)<a\b[^>]*?\shref\s*=\s*["']?([^"'\s>]+)[^>]*>(.*?)</a>, ASCII case-blind.
struct LinkAt {
  size_t begin = 0;
  size_t end = 0;
  std::string_view target;   // the first group
  std::string_view content;  // the second group
};
// The first `max` matches in order, each search going on where the last match ended. A
// link's content is made of whole characters, so tags_to_spaces (html_scan.hpp) may read it.
std::vector<LinkAt> html_links(std::string_view html, size_t max);

// The first match of https?://[^\s<>"')]+ (ASCII case-blind) at or after `from`, as [begin, end).
struct WebAddressAt {
  size_t begin = 0;
  size_t end = 0;
};
std::optional<WebAddressAt> next_web_address(std::string_view text, size_t from);

}  // namespace tarvion
