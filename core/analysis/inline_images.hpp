// Images a received message carries inside itself (parts with a Content-ID that its HTML
// names as "cid:…"). The web view cannot load cid: addresses, so the reader gets them as
// data: addresses; they are part of the message, never remote content.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvion {

struct InlinePart {
  std::string cid;    // the Content-ID without angle brackets
  std::string mime;   // lower-case image type
  std::string bytes;  // decoded content
};

// At most this much image content becomes data: addresses in one message; the rest stays cid:.
inline constexpr size_t kMaxInlineImageBytes = 16u << 20;

// html with every cid: reference to one of parts (the id compared as written or
// percent-decoded) replaced by a data: address of that part's bytes. References to
// unknown ids, parts that are not images and parts past the byte budget stay as they are.
std::string cid_to_data_urls(std::string_view html, std::span<const InlinePart> parts);

}  // namespace tarvion
