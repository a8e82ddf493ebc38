// Standard Base64 (RFC 4648 alphabet, padded), as SASL exchanges use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvion::imap {

std::string base64_encode(std::string_view bytes);
// Strict: the length is a multiple of four, padding only at the end, no other bytes.
// Answers the decoded bytes, or the reason in `error`.
std::optional<std::string> base64_decode(std::string_view text, std::string* error = nullptr);

}  // namespace tarvion::imap
