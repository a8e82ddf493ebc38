#include "analysis/quoted_printable.hpp"

#include <array>

namespace tarvion {

namespace {

constexpr unsigned char kNotHex = 0xff;

constexpr std::array<unsigned char, 256> hex_values() {
  std::array<unsigned char, 256> v{};
  v.fill(kNotHex);
  for (int i = 0; i < 10; ++i) v['0' + i] = static_cast<unsigned char>(i);
  for (int i = 0; i < 6; ++i) v['A' + i] = v['a' + i] = static_cast<unsigned char>(10 + i);
  return v;
}

constexpr std::array<unsigned char, 256> kHex = hex_values();

}  // namespace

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
    } else if (left >= 3 && kHex[static_cast<unsigned char>(at[1])] != kNotHex &&
               kHex[static_cast<unsigned char>(at[2])] != kNotHex) {
      *to++ = static_cast<char>(kHex[static_cast<unsigned char>(at[1])] << 4 | kHex[static_cast<unsigned char>(at[2])]);
      at += 3;
    } else {
      return std::nullopt;
    }
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

}  // namespace tarvion
