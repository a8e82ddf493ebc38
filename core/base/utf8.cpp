#include "base/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tarvion {

namespace {

// Width of a sequence by its lead byte, 0 for a byte that cannot lead.
size_t width(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The allowed range of the second byte (excludes overlongs, surrogates, > U+10FFFF).
bool second_ok(unsigned char lead, unsigned char b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

// Number of bytes of a valid sequence at `at` (>0), or -k for k bytes of a bad
// prefix, or 0 when the input ends inside a sequence that could still be valid.
long scan(std::string_view t, size_t at) {
  auto lead = static_cast<unsigned char>(t[at]);
  size_t w = width(lead);
  if (w == 0) return -1;
  for (size_t k = 1; k < w; ++k) {
    if (at + k >= t.size()) return 0;
    auto b = static_cast<unsigned char>(t[at + k]);
    bool ok = k == 1 ? second_ok(lead, b) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return -static_cast<long>(k);
  }
  return static_cast<long>(w);
}

}  // namespace

char32_t utf8_next(std::string_view t, size_t& i) {
  long n = scan(t, i);
  if (n <= 0) {
    i += n == 0 ? t.size() - i : static_cast<size_t>(-n);
    return 0xFFFD;
  }
  auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(t[i + k])); };
  char32_t c;
  switch (n) {
    case 1: c = b(0); break;
    case 2: c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); break;
    case 3: c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F); break;
    default: c = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
  i += static_cast<size_t>(n);
  return c;
}

void utf8_append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

Utf8Fault utf8_validate(std::string_view t, size_t& valid_up_to) {
  size_t i = 0;
  while (i < t.size()) {
    // Mail's text is mostly ASCII: a run of it is passed eight bytes at a time, up to the
    // first byte with its high bit set (the lowest in memory is the word's lowest byte).
    for (uint64_t word; i + sizeof word <= t.size(); i += sizeof word) {
      std::memcpy(&word, t.data() + i, sizeof word);
      if (const uint64_t high = word & 0x8080808080808080u) {
        if constexpr (std::endian::native == std::endian::little) i += static_cast<size_t>(std::countr_zero(high)) / 8;
        break;
      }
    }
    if (i == t.size()) break;
    const auto lead = static_cast<unsigned char>(t[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Two-byte letters (Latin with marks, Greek, Cyrillic) are most of what is not ASCII:
    // their lead needs no range check of the second byte beyond its being a continuation.
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < t.size() && (static_cast<unsigned char>(t[i + 1]) & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    long n = scan(t, i);
    if (n <= 0) {
      valid_up_to = i;
      return n == 0 ? Utf8Fault::Incomplete : Utf8Fault::Invalid;
    }
    i += static_cast<size_t>(n);
  }
  valid_up_to = t.size();
  return Utf8Fault::None;
}

size_t utf8_invalid_length(std::string_view t, size_t at) {
  long n = scan(t, at);
  return n < 0 ? static_cast<size_t>(-n) : 1;
}

std::string utf8_lossy(std::string_view text) {
  if (utf8_valid(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size();) utf8_append(out, utf8_next(text, i));
  return out;
}

std::string_view utf8_prefix(std::string_view text, size_t max_chars) {
  // Every character, and every fault, is at least one byte: text no longer than the count
  // in bytes is whole (most header values are far shorter than the bound they are cut to).
  if (text.size() <= max_chars) return text;
  size_t i = 0;
  for (size_t n = 0; n < max_chars && i < text.size(); ++n) utf8_next(text, i);
  return text.substr(0, i);
}

}  // namespace tarvion
