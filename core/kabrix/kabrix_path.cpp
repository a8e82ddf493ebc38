/*
 * Builds API paths by percent-encoding the query values and joining them behind a fixed prefix.
 */
#include "kabrix/kabrix_path.hpp"

namespace tarvion {

std::string percent_encode_bytes(std::string_view text, const std::function<bool(unsigned char)>& encode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The unsigned type keeps c >> 4 within 0 to 15: byte 0xC3 gives kHex[12] and kHex[3], "%C3".
  for (unsigned char c : text) {
    if (encode(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string kabrix_query_value(std::string_view value) {
  return percent_encode_bytes(value, [](unsigned char c) {
    // "%" is encoded too, so a value must come in raw: "a%20" would go out as "a%2520".
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '#' || c == '&' ||
           c == '+' || c == '%';
  });
}

std::string kabrix_api_path(std::string_view endpoint, const KabrixQuery& query) {
  std::string out = "/api/tarvion/";
  // The endpoint is not encoded, so it may contain "/".
  out += endpoint;
  char sep = '?';
  for (const auto& [key, value] : query) {
    out += sep;
    out += key;
    out += '=';
    out += kabrix_query_value(value);
    sep = '&';
  }
  return out;
}

}  // namespace tarvion
