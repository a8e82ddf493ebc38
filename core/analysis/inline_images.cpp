/*
 * Rewrites HTML in one pass from left to right, without parsing it: a reference is recognised by
 * the characters around it. Text between references is copied unchanged, and so is a reference
 * that gets no address.
 */
#include "analysis/inline_images.hpp"

#include <optional>
#include <vector>

#include "base/ascii.hpp"
#include "base/base64.hpp"

namespace tarvion {

namespace {

bool ends_reference(char c) {
  return c == '"' || c == '\'' || c == '<' || c == '>' || c == ')' || is_ascii_space(c);
}

// Where an address begins: an attribute value (quoted or not) or a CSS url( ).
bool may_precede(char c) { return c == '"' || c == '\'' || c == '=' || c == '(' || is_ascii_space(c); }

// A type that can stand in a data: address as it is.
bool plain_image_type(std::string_view mime) {
  // Refuses the bare "image/" too. Characters such as ';', ',' or a quote would end the type or
  // the attribute value early.
  if (!mime.starts_with("image/") || mime.size() == 6) return false;
  for (char c : mime)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '+' || c == '-')) return false;
  return true;
}

}  // namespace

std::string cid_to_data_urls(std::string_view html, std::span<const InlinePart> parts) {
  std::vector<std::optional<std::string>> urls(parts.size());
  size_t budget = kMaxInlineImageBytes;
  // Each address is made at its first use and kept, so repeated references charge the budget once.
  // With 16 MiB, parts of 10, 8 and 5 MiB leave 6, are refused, and leave 1. The pointer stays
  // valid because urls is never resized.
  auto url_of = [&](std::string_view id) -> const std::string* {
    std::string decoded = percent_decode(id);
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].cid != id && parts[i].cid != decoded) continue;
      if (!urls[i]) {
        if (!plain_image_type(parts[i].mime) || parts[i].bytes.size() > budget) return nullptr;
        budget -= parts[i].bytes.size();
        urls[i] = "data:" + parts[i].mime + ";base64," + base64_encode(parts[i].bytes);
      }
      return &*urls[i];
    }
    return nullptr;
  };

  std::string out;
  out.reserve(html.size());
  size_t at = 0;
  while (at < html.size()) {
    size_t hit = at;
    while (hit + 4 <= html.size() && !(hit > 0 && may_precede(html[hit - 1]) && starts_with_ci(html.substr(hit), "cid:")))
      ++hit;
    if (hit + 4 > html.size()) break;
    size_t end = hit + 4;
    while (end < html.size() && !ends_reference(html[end])) ++end;
    const std::string* url = end > hit + 4 ? url_of(html.substr(hit + 4, end - hit - 4)) : nullptr;
    out.append(html.substr(at, hit - at));
    if (url) out += *url;
    else out.append(html.substr(hit, end - hit));
    // The character that ended this reference is scanned again, as it may precede the next one.
    at = end;
  }
  out.append(html.substr(at));
  return out;
}

}  // namespace tarvion
