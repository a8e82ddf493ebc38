// Base64 (RFC 4648): the standard alphabet with "=" padding for the bytes the composer
// sends, the credentials of Basic authentication and the sealed settings copy, the
// URL-safe alphabet without padding for tokens, and the forgiving reading of received
// header words. One decoder: the forgiving reading tidies the text and hands it on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

struct Base64Fault {
  std::string text;  // English, e.g. "Invalid symbol 42, offset 3."
};

// Strict: no line breaks or white space, padding only at the end and canonical (the
// unused low bits of the last symbol are zero).
std::expected<std::string, Base64Fault> base64_decode_strict(std::string_view text);
// The fault the strict decoding would answer, without making the bytes: for text that
// travels on as Base64.
std::optional<Base64Fault> base64_check_strict(std::string_view text);

// Forgiving, for text from other mailers (encoded words): characters outside the
// alphabet are skipped, the first "=" ends the data, a last lone symbol and the unused
// bits of the last symbol are ignored. Never fails.
std::string base64_decode_lenient(std::string_view text);

// Padded, on one line.
std::string base64_encode(std::string_view bytes);
// "-" and "_" in place of "+" and "/", no padding.
std::string base64url_encode_nopad(std::string_view bytes);

}  // namespace tarvion
