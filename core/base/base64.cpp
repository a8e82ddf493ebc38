/*
 * Encodes and decodes Base64 around one alphabet and a reverse table built from it at compile
 * time. A single strict reader validates the text and hands each byte to a callback that either
 * collects or drops it, so decoding and checking report the same faults. The lenient decoder
 * rewrites its input into canonical form and then uses the strict one, and the URL-safe encoder
 * reworks the output of the standard encoder.
 */
#include "base/base64.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace tarvion {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Symbol value by byte, -1 outside the alphabet, "=" included. Indexes go through unsigned char so
// that bytes from 0x80 up do not turn negative.
constexpr std::array<int8_t, 256> kValues = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (size_t i = 0; i < kAlphabet.size(); ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}();

}  // namespace

namespace {

// One strict reading for decoding and for checking: `put` takes each byte.
template <class Put>
std::optional<Base64Fault> read_strict(std::string_view in, Put&& put) {
  // At most two "=" are taken as padding. A third stays in the body and is refused as a symbol:
  // "A===" faults at offset 1.
  size_t body = in.size();
  while (body > 0 && in.size() - body < 2 && in[body - 1] == '=') --body;
  size_t pad = in.size() - body;
  auto value = [&in](size_t i) { return kValues[static_cast<unsigned char>(in[i])]; };
  // The loop has no bound of its own: call it only when a bad symbol is known to lie at or after
  // `from`.
  auto bad_symbol = [&in, &value](size_t from) {
    while (value(from) >= 0) ++from;
    return Base64Fault{"Invalid symbol " + std::to_string(static_cast<unsigned char>(in[from])) + ", offset " +
                       std::to_string(from) + "."};
  };
  // Whole groups of four symbols first, then the last one or three.
  const size_t whole = body / 4 * 4;
  for (size_t i = 0; i < whole; i += 4) {
    int8_t a = value(i), b = value(i + 1), c = value(i + 2), d = value(i + 3);
    // -1 keeps the sign bit through the OR, so one test covers all four values.
    if ((a | b | c | d) < 0) return bad_symbol(i);
    uint32_t group = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 | static_cast<uint32_t>(c) << 6 |
                     static_cast<uint32_t>(d);
    // Four 6-bit values make 24 bits, and each cast keeps the low eight: "TWFu" gives 0x4D616E,
    // "Man".
    put(static_cast<char>(group >> 16));
    put(static_cast<char>(group >> 8));
    put(static_cast<char>(group));
  }
  uint32_t acc = 0;
  for (size_t i = whole; i < body; ++i) {
    if (value(i) < 0) return bad_symbol(i);
    acc = (acc << 6) | static_cast<uint32_t>(value(i));
  }
  size_t tail = body % 4;
  // The leftover symbols and the padding must make four together: "QQ==" and "QUI=" pass, "QQ" and
  // "QUJD=" do not. One leftover symbol holds six bits, too few for a byte.
  if (tail == 1 || (tail == 0 && pad != 0) || (tail != 0 && tail + pad != 4)) {
    if (tail == 1) return Base64Fault{"Invalid input length."};
    return Base64Fault{"Invalid padding"};
  }
  auto last_symbol = [&] {
    return Base64Fault{"Invalid last symbol " + std::to_string(static_cast<unsigned char>(in[body - 1])) + ", offset " +
                       std::to_string(body - 1) + "."};
  };
  if (tail == 2) {
    // Two symbols hold 12 bits, one byte and four spare. "QQ==" gives 0x410 and so 0x41, while
    // "QR==" gives 0x411 and is refused.
    if (acc & 0xF) return last_symbol();
    put(static_cast<char>(acc >> 4));
  } else if (tail == 3) {
    // Three symbols hold 18 bits, two bytes and two spare.
    if (acc & 0x3) return last_symbol();
    put(static_cast<char>(acc >> 10));
    put(static_cast<char>(acc >> 2));
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::string, Base64Fault> base64_decode_strict(std::string_view in) {
  std::string out;
  out.reserve(in.size() / 4 * 3);
  // The reader may have passed on bytes before it meets a fault; they are dropped with `out`.
  if (auto fault = read_strict(in, [&out](char c) { out += c; })) return std::unexpected(std::move(*fault));
  return out;
}

std::optional<Base64Fault> base64_check_strict(std::string_view text) {
  return read_strict(text, [](char) {});
}

std::string base64_decode_lenient(std::string_view text) {
  std::string tidy;
  tidy.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '=') break;
    if (kValues[static_cast<unsigned char>(c)] >= 0) tidy += c;
  }
  // A lone symbol cannot fill a byte, and no padding would make it valid.
  if (tidy.size() % 4 == 1) tidy.pop_back();
  // The strict reading wants the bits past the last whole byte cleared.
  if (size_t tail = tidy.size() % 4; tail != 0) {
    int8_t unused = tail == 2 ? 0xF : 0x3;
    // "QR" becomes "QQ==": R is 17, and clearing the low four bits leaves 16, which is Q.
    tidy.back() = kAlphabet[static_cast<size_t>(kValues[static_cast<unsigned char>(tidy.back())] & ~unused)];
    tidy.append(4 - tail, '=');
  }
  // Tidied text is canonical: the strict reading cannot refuse it.
  return base64_decode_strict(tidy).value_or(std::string());
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    // Absent bytes count as zero, which leaves the spare bits clear as the strict reading demands.
    for (size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // n bytes need n + 1 symbols: the single byte 0x41 gives "QQ==".
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// "-" and "_" are not in kAlphabet, so the strict decoder refuses text holding them and the
// lenient one skips them.
std::string base64url_encode_nopad(std::string_view bytes) {
  std::string out = base64_encode(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    else if (c == '/') c = '_';
  }
  return out;
}

}  // namespace tarvion
