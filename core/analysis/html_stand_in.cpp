#include "analysis/html_stand_in.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarvion {
namespace {

// U+E000, a private-use character, then the run's number in five letters.
constexpr std::string_view kMark = "\xEE\x80\x80";
constexpr char32_t kMarkCode = 0xE000;
constexpr size_t kDigits = 5;
static_assert(kMark.size() + kDigits == kStandInSize);
constexpr size_t kMaxRuns = 26 * 26 * 26 * 26 * 26;

bool is_run_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// ASCII that no tokenizer state acts on once inside a run: not '<', '&', '>', '/', '-',
// '!', '?', ']', quotes, '=', '`', CR, FF, NUL or another control.
constexpr std::array<bool, 128> kPlainAscii = [] {
  std::array<bool, 128> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[c] = true;
  for (char c : std::string_view("<&>/-!?]\"'=`")) t[static_cast<unsigned char>(c)] = false;
  t['\t'] = t['\n'] = true;
  return t;
}();

unsigned code_unit(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
bool is_continuation(std::string_view s, size_t i) { return i < s.size() && (code_unit(s, i) & 0xC0) == 0x80; }

// The length of the plain character at text[i], 0 when it is none: plain ASCII, or a
// well-formed UTF-8 sequence of a character the parser passes on as it is (no C1 control,
// no noncharacter, not the stand-in's mark).
size_t plain_length(std::string_view text, size_t i) {
  const unsigned b = code_unit(text, i);
  if (b < 0x80) return kPlainAscii[b] ? 1 : 0;
  size_t n = 0;
  char32_t c = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, c = b & 0x07;
  } else {
    return 0;
  }
  for (size_t k = 1; k < n; ++k) {
    if (!is_continuation(text, i + k)) return 0;
    c = (c << 6) | (code_unit(text, i + k) & 0x3F);
  }
  const char32_t least = n == 2 ? 0xA0 : n == 3 ? 0x800 : 0x10000;  // overlong forms, C1 controls
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE || c == kMarkCode) return 0;
  return n;
}

// Whether a character reference in `html` could stand for the mark: "&#" and a number.
bool references_mark(std::string_view html) {
  for (size_t at = html.find("&#"); at != std::string_view::npos; at = html.find("&#", at + 2)) {
    size_t i = at + 2;
    const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
    if (hex) ++i;
    uint64_t value = 0;
    for (; i < html.size(); ++i) {
      const char c = html[i];
      int digit = -1;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      if (digit < 0) break;
      value = std::min<uint64_t>(value * (hex ? 16 : 10) + static_cast<unsigned>(digit), 0x110000);
    }
    if (value == kMarkCode) return true;
  }
  return false;
}

// A character of an attribute value that the parser takes as it is: any but '&' and what
// the input stream changes.
size_t value_plain_length(std::string_view text, size_t i) {
  const unsigned b = code_unit(text, i);
  if (b < 0x80) return (b >= 0x20 && b < 0x7F && b != '&') || b == '\t' || b == '\n' ? 1 : 0;
  return plain_length(text, i);
}

void append_stand_in(std::string& out, std::string_view run, TextStandIns& s) {
  out += kMark;
  for (size_t k = 0, number = s.runs.size(); k < kDigits; ++k, number /= 26)
    out += static_cast<char>('a' + number % 26);
  s.runs.push_back(run);
}

}  // namespace

TextStandIns text_stand_ins_for(std::string_view html) {
  TextStandIns s;
  s.usable = html.find(kMark) == std::string_view::npos && !references_mark(html);
  return s;
}

void append_text_standing_in(std::string& out, std::string_view text, TextStandIns& s) {
  if (!s.usable || text.size() < kMinStoodInRun) {
    out.append(text);
    return;
  }
  size_t copied = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t n = plain_length(text, i);
    if (n == 0) {
      ++i;
      continue;
    }
    // A run begins with a character that is not whitespace, after whitespace or markup:
    // never inside a character reference or a tag's name, never as the one newline a
    // parser drops after <pre>.
    const char before = i > copied ? text[i - 1] : out.empty() ? '>' : out.back();
    if (is_run_space(text[i]) || !(is_run_space(before) || before == '>')) {
      i += n;
      continue;
    }
    size_t end = i + n;
    while (end < text.size()) {
      const size_t m = plain_length(text, end);
      if (m == 0) break;
      end += m;
    }
    if (end - i >= kMinStoodInRun && s.runs.size() < kMaxRuns) {
      out.append(text, copied, i - copied);
      append_stand_in(out, text.substr(i, end - i), s);
      copied = end;
    }
    i = end;
  }
  out.append(text, copied);
}

void append_value_standing_in(std::string& out, std::string_view value, TextStandIns& s) {
  bool plain = s.usable && value.size() >= kMinStoodInRun && s.runs.size() < kMaxRuns;
  for (size_t i = 0; plain && i < value.size();) {
    const size_t n = value_plain_length(value, i);
    plain = n > 0;
    i += n;
  }
  if (plain)
    append_stand_in(out, value, s);
  else
    out.append(value);
}

size_t find_stand_in(std::string_view text, size_t from, const TextStandIns& s, std::string_view& run) {
  if (s.runs.empty()) return std::string_view::npos;
  for (size_t at = text.find(kMark, from); at != std::string_view::npos; at = text.find(kMark, at + kMark.size())) {
    const size_t digits = at + kMark.size();
    if (digits + kDigits > text.size()) break;
    size_t number = 0, scale = 1;
    bool whole = true;
    for (size_t k = 0; whole && k < kDigits; ++k, scale *= 26) {
      const char c = text[digits + k];
      whole = c >= 'a' && c <= 'z';
      number += static_cast<size_t>(c - 'a') * scale;
    }
    // The mark never comes but in a stand-in (text_stand_ins_for); anything else stays text.
    if (!whole || number >= s.runs.size()) continue;
    run = s.runs[number];
    return at;
  }
  return std::string_view::npos;
}

std::string_view restored_text(std::string_view text, const TextStandIns& s, std::string& buffer) {
  std::string_view run;
  const size_t at = find_stand_in(text, 0, s, run);
  if (at == std::string_view::npos) return text;
  if (at == 0 && text.size() == kStandInSize) return run;  // a whole value
  buffer.clear();
  for_each_restored_piece(text, s, [&buffer](std::string_view piece) { buffer.append(piece); });
  return buffer;
}

}  // namespace tarvion
