#include "analysis/quoted_printable.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tarvion {

namespace {

// Each byte's value as a hex digit (either case), 0xff for any other byte: one look-up per
// digit, as escapes come every few bytes in text of most languages.
constexpr std::array<unsigned char, 256> hex_values() {
  std::array<unsigned char, 256> v{};
  v.fill(0xff);
  for (int i = 0; i < 10; ++i) v['0' + i] = static_cast<unsigned char>(i);
  for (int i = 0; i < 6; ++i) v['a' + i] = v['A' + i] = static_cast<unsigned char>(10 + i);
  return v;
}

constexpr std::array<unsigned char, 256> kHex = hex_values();

// The word read below counts its bytes from its lowest bits, as they stand in memory.
static_assert(std::endian::native == std::endian::little, "the eight-byte scan reads the first byte lowest");

}  // namespace

std::optional<std::string> plain_quoted_printable(std::string_view encoded) {
  // Decoding only ever shortens the text: the bytes are written into room for all of it.
  std::string out(encoded.size(), '\0');
  char* to = out.data();
  const char* at = encoded.data();
  const char* const end = at + encoded.size();
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u, kEquals = kOnes * '=';
  while (at < end) {
    if (*at != '=') {
      if (end - at < 8) {
        *to++ = *at++;
        continue;
      }
      // Eight bytes at a time up to the next "=". Since the output never runs ahead of the
      // input, the eight are written whole and only those before the "=" are kept.
      uint64_t word;
      std::memcpy(&word, at, sizeof word);
      std::memcpy(to, &word, sizeof word);
      const uint64_t x = word ^ kEquals;
      const uint64_t equals = (x - kOnes) & ~x & kHighs;  // exact in its lowest set bit
      const size_t before = equals ? static_cast<size_t>(std::countr_zero(equals)) / 8 : sizeof word;
      to += before;
      at += before;
      continue;
    }
    const auto left = end - at;
    if (left >= 3) {
      const unsigned hi = kHex[static_cast<unsigned char>(at[1])], lo = kHex[static_cast<unsigned char>(at[2])];
      if ((hi | lo) <= 0xf) {
        *to++ = static_cast<char>(hi << 4 | lo);
        at += 3;
        continue;
      }
      if (at[1] == '\r' && at[2] == '\n') {
        at += 3;
        continue;
      }
    }
    if (left >= 2 && at[1] == '\n') {
      at += 2;
      continue;
    }
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

}  // namespace tarvion
