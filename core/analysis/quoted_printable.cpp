#include "analysis/quoted_printable.hpp"

#include "base/ascii.hpp"

namespace tarvion {

std::optional<std::string> plain_quoted_printable(std::string_view encoded) {
  // Decoding only ever shortens the text: the bytes are written into room for all of it.
  std::string out(encoded.size(), '\0');
  char* to = out.data();
  const char* at = encoded.data();
  const char* const end = at + encoded.size();
  while (at < end) {
    if (*at != '=') {
      *to++ = *at++;
      continue;
    }
    const auto left = end - at;
    if (left >= 2 && at[1] == '\n') {
      at += 2;
    } else if (left >= 3 && at[1] == '\r' && at[2] == '\n') {
      at += 3;
    } else if (left >= 3 && hex_digit_value(at[1]) >= 0 && hex_digit_value(at[2]) >= 0) {
      *to++ = static_cast<char>(hex_digit_value(at[1]) << 4 | hex_digit_value(at[2]));
      at += 3;
    } else {
      return std::nullopt;
    }
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

}  // namespace tarvion
