#include "analysis/base64_size.hpp"

#include <array>
#include <cstring>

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

// Sixteen bytes side by side (the compiler's vector type: SSE2 on x86, NEON on ARM).
using Lanes = unsigned char __attribute__((vector_size(16)));

bool is_zero(const Lanes& v) {
  unsigned char any = 0;
  for (size_t lane = 0; lane < sizeof(Lanes); ++lane) any |= v[lane];
  return any == 0;
}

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
  // No branch per character: the classes are summed and or-ed as they come, sixteen at a
  // time where there are that many, then one by one.
  uint64_t blanks = 0;
  unsigned seen = 0;
  size_t i = 0;
  Lanes stray{};
  while (i + sizeof(Lanes) <= end && is_zero(stray)) {
    // Each lane counts up to 255 blanks before the counts are added up.
    Lanes blank_count{};
    for (int round = 0; round < 255 && i + sizeof(Lanes) <= end; ++round, i += sizeof(Lanes)) {
      Lanes c;
      std::memcpy(&c, encoded.data() + i, sizeof c);
      const Lanes blank = Lanes(c == ' ') | Lanes(c == '\t') | Lanes(c == '\r') | Lanes(c == '\n');
      const Lanes alphabet = Lanes(Lanes(c - 'A') < 26) | Lanes(Lanes(c - 'a') < 26) | Lanes(Lanes(c - '0') < 10) |
                             Lanes(c == '+') | Lanes(c == '/');
      stray |= ~(blank | alphabet);
      blank_count -= blank;  // a lane that matched holds 0xff: one more
    }
    for (size_t lane = 0; lane < sizeof(Lanes); ++lane) blanks += blank_count[lane];
  }
  if (!is_zero(stray)) return std::nullopt;
  for (; i < end; ++i) {
    const unsigned char k = kClass[static_cast<unsigned char>(encoded[i])];
    blanks += k & kBlank;
    seen |= k;
  }
  const uint64_t alphabet = end - blanks;
  if ((seen & kStray) || pad > 2 || (alphabet + pad) % 4 != 0) return std::nullopt;
  return alphabet / 4 * 3 + (alphabet % 4 ? alphabet % 4 - 1 : 0);
}

}  // namespace tarvion
