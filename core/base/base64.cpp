#include "base/base64.hpp"

#include <glib.h>

#include <array>
#include <cstdint>

namespace tarvion {

namespace {

constexpr std::array<int8_t, 256> kValues = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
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

std::string base64_encode(std::string_view bytes) {
  if (bytes.empty()) return {};
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

}  // namespace tarvion
