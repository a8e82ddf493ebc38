#include "analysis/base64_size.hpp"

#include <array>

namespace tarvion {

namespace {

constexpr unsigned char kBlank = 1, kStray = 2;

// Each byte's class: a blank, a stray (anything outside the alphabet, "=" among them), or
// neither.
constexpr std::array<unsigned char, 256> classes() {
  std::array<unsigned char, 256> c{};
  c.fill(kStray);
  for (int i = 'A'; i <= 'Z'; ++i) c[i] = 0;
  for (int i = 'a'; i <= 'z'; ++i) c[i] = 0;
  for (int i = '0'; i <= '9'; ++i) c[i] = 0;
  c['+'] = c['/'] = 0;
  c[' '] = c['\t'] = c['\r'] = c['\n'] = kBlank;
  return c;
}

constexpr std::array<unsigned char, 256> kClass = classes();

}  // namespace

std::optional<uint64_t> well_formed_base64_size(std::string_view encoded) {
  // The padding and the blanks around it end the text; before them only the alphabet and
  // blanks may stand, so the decoded bytes follow from how many alphabet characters there are.
  size_t end = encoded.size();
  uint64_t pad = 0;
  for (; end > 0; --end) {
    const auto c = static_cast<unsigned char>(encoded[end - 1]);
    if (c == '=')
      ++pad;
    else if (kClass[c] != kBlank)
      break;
  }
  // No branch per character: the classes are summed and or-ed as they come.
  uint64_t blanks = 0;
  unsigned seen = 0;
  for (size_t i = 0; i < end; ++i) {
    const unsigned char k = kClass[static_cast<unsigned char>(encoded[i])];
    blanks += k & kBlank;
    seen |= k;
  }
  const uint64_t alphabet = end - blanks;
  if ((seen & kStray) || pad > 2 || (alphabet + pad) % 4 != 0) return std::nullopt;
  return alphabet / 4 * 3 + (alphabet % 4 ? alphabet % 4 - 1 : 0);
}

}  // namespace tarvion
