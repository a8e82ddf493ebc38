#include "base/base64.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarvion {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> kValues = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (size_t i = 0; i < kAlphabet.size(); ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}();

std::unexpected<Base64Fault> fault(std::string text) { return std::unexpected(Base64Fault{std::move(text)}); }

}  // namespace

std::expected<std::string, Base64Fault> base64_decode_strict(std::string_view in) {
  size_t body = in.size();
  while (body > 0 && in.size() - body < 2 && in[body - 1] == '=') --body;
  size_t pad = in.size() - body;
  std::string out;
  out.reserve(in.size() / 4 * 3);
  uint32_t acc = 0;
  for (size_t i = 0; i < body; ++i) {
    auto c = static_cast<unsigned char>(in[i]);
    int8_t v = kValues[c];
    if (v < 0) return fault("Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(i) + ".");
    acc = (acc << 6) | static_cast<uint32_t>(v);
    if (i % 4 == 3) {
      out += static_cast<char>(acc >> 16);
      out += static_cast<char>(acc >> 8);
      out += static_cast<char>(acc);
      acc = 0;
    }
  }
  size_t tail = body % 4;
  if (tail == 1 || (tail == 0 && pad != 0) || (tail != 0 && tail + pad != 4)) {
    if (tail == 1) return fault("Invalid input length.");
    return fault("Invalid padding");
  }
  if (tail == 2) {
    if (acc & 0xF) return fault("Invalid last symbol " + std::to_string(static_cast<unsigned char>(in[body - 1])) + ", offset " + std::to_string(body - 1) + ".");
    out += static_cast<char>(acc >> 4);
  } else if (tail == 3) {
    if (acc & 0x3) return fault("Invalid last symbol " + std::to_string(static_cast<unsigned char>(in[body - 1])) + ", offset " + std::to_string(body - 1) + ".");
    out += static_cast<char>(acc >> 10);
    out += static_cast<char>(acc >> 2);
  }
  return out;
}

std::string base64_decode_lenient(std::string_view text) {
  std::string tidy;
  tidy.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '=') break;
    if (kValues[static_cast<unsigned char>(c)] >= 0) tidy += c;
  }
  if (tidy.size() % 4 == 1) tidy.pop_back();
  // The strict reading wants the bits past the last whole byte cleared.
  if (size_t tail = tidy.size() % 4; tail != 0) {
    int8_t unused = tail == 2 ? 0xF : 0x3;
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
    for (size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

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
