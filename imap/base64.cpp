/*
 * Converts bytes to padded base64 text and back, three bytes to four symbols at a time through a
 * 24-bit value. Decoding uses a table inverted from the encoding alphabet at compile time and
 * takes only the canonical padded form, so accepted text encodes back to itself.
 */
#include "tarvion/imap/base64.hpp"

#include <array>
#include <cstdint>

namespace tarvion::imap {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> t{};
  // -1 marks a byte outside the alphabet, '=' included, so the decoder has to handle padding
  // before its lookup.
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto kTable = make_table();
}  // namespace

std::string base64_encode(std::string_view in) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 symbols.
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    std::uint32_t v = (std::uint32_t(std::uint8_t(in[i])) << 16) | (std::uint32_t(std::uint8_t(in[i + 1])) << 8) |
                      std::uint8_t(in[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  std::size_t rest = in.size() - i;
  if (rest) {
    // One or two bytes are left. "A" gives v = 0x410000, whose two upper symbols are both 16,
    // hence "QQ==".
    std::uint32_t v = std::uint32_t(std::uint8_t(in[i])) << 16;
    if (rest == 2) v |= std::uint32_t(std::uint8_t(in[i + 1])) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view in, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (in.size() % 4 != 0) return fail("invalid length " + std::to_string(in.size()));
  std::string out;
  out.reserve(in.size() / 4 * 3);
  for (std::size_t i = 0; i < in.size(); i += 4) {
    bool last = i + 4 == in.size();
    int pad = 0;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      char c = in[i + k];
      if (c == '=' && last && k >= 2) {
        ++pad;
        // Shifting in zeros keeps the first byte at bits 16 to 23. "QR==" gives 0x411000, whose
        // low 16 bits are not zero, so the check after the loop refuses it.
        v <<= 6;
        continue;
      }
      if (pad) return fail("invalid byte at offset " + std::to_string(i + k));
      auto d = kTable[static_cast<unsigned char>(c)];
      if (d < 0) return fail("invalid byte at offset " + std::to_string(i + k));
      v = (v << 6) | std::uint32_t(d);
    }
    // Bits below the last encoded byte must be zero, or the text is not canonical.
    if ((pad == 1 && (v & 0xff)) || (pad == 2 && (v & 0xffff))) return fail("invalid last symbol");
    out += char((v >> 16) & 0xff);
    if (pad < 2) out += char((v >> 8) & 0xff);
    if (pad < 1) out += char(v & 0xff);
  }
  return out;
}

}  // namespace tarvion::imap
