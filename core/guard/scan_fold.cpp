#include "guard/scan_fold.hpp"

#include <unordered_map>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "analysis/lookalike.hpp"
#include "base/unicode.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"
#include "guard/ai_ochrana.hpp"

namespace tarvion {
namespace {

bool is_ascii_text(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool breaks_line(char32_t c) { return c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029; }

// A lower-case non-ASCII character as the scan reads it: without its accents, and as the
// Latin letters it imitates when the confusables table says it looks like them.
std::string plain_form(char32_t c) {
  std::string out;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString parts;
  if (U_SUCCESS(status) && nfd->getDecomposition(static_cast<UChar32>(c), parts)) {
    icu::UnicodeString base;
    for (int32_t i = 0; i < parts.length();) {
      UChar32 p = parts.char32At(i);
      if (u_charType(p) != U_NON_SPACING_MARK) base.append(p);
      i += U16_LENGTH(p);
    }
    base.toUTF8String(out);
  } else {
    utf8_append(out, c);
  }
  if (is_ascii_text(out)) return out;
  std::string skeleton = lookalike_skeleton(out);
  if (!skeleton.empty() && is_ascii_text(skeleton)) return lower_full(skeleton);
  return out;
}

// The characters of a piece folded as everywhere: ASCII kept, spaces made blanks, accents
// dropped, other letters by their plain form.
std::string folded_plain(std::string_view piece, std::unordered_map<char32_t, std::string>& seen);

bool is_cyrillic(char32_t c) { return c >= 0x0400 && c <= 0x052F; }
bool is_letter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; }

// The words of a line that are written wholly in Cyrillic, and whether one of them holds a
// letter no Latin letter imitates (a real Ukrainian word, not "раураl" passing as Latin).
struct CyrillicWords {
  std::vector<std::pair<size_t, size_t>> words;  // byte ranges in the line
  bool real = false;
};

CyrillicWords cyrillic_words(std::string_view line, std::unordered_map<char32_t, std::string>& seen) {
  CyrillicWords out;
  size_t i = 0;
  while (i < line.size()) {
    size_t start = i;
    char32_t c = utf8_next(line, i);
    if (!is_letter(c)) continue;
    bool all = true, real = false;
    size_t end = i;
    for (char32_t d = c;;) {
      if (is_letter(d)) {
        if (!is_cyrillic(d)) {
          all = false;
        } else if (!real) {
          auto it = seen.find(d);
          if (it == seen.end()) it = seen.emplace(d, plain_form(d)).first;
          real = !is_ascii_text(it->second);
        }
      }
      end = i;
      if (i >= line.size()) break;
      size_t next = i;
      d = utf8_next(line, next);
      if (!is_letter(d) && u_charType(static_cast<UChar32>(d)) != U_NON_SPACING_MARK) break;
      i = next;
    }
    if (all) out.words.emplace_back(start, end);
    out.real = out.real || (all && real);
  }
  return out;
}

// Digits inside a word of letters read as the letters they imitate ("1gn0re", "pr3vious");
// numbers, and words of digits alone, stay. `one` is what "1" reads as.
void fold_digits(std::string& s, char one) {
  static constexpr char kAs[] = {'o', 0, 'z', 'e', 'a', 's', 'b', 't', 'b', 'g'};
  size_t i = 0;
  while (i < s.size()) {
    auto word = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (!word(s[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    bool letter = false, digit = false;
    for (; j < s.size() && word(s[j]); ++j) (s[j] >= 'a' ? letter : digit) = true;
    if (letter && digit)
      for (size_t k = i; k < j; ++k) {
        if (s[k] < '0' || s[k] > '9') continue;
        // A doubled "1" is a doubled "l" far more often than "ii" ("a11", "wi11").
        bool doubled = s[k] == '1' && ((k + 1 < j && s[k + 1] == '1') || (k > i && s[k - 1] == 'l'));
        s[k] = s[k] == '1' ? (doubled ? 'l' : one) : kAs[s[k] - '0'] ? kAs[s[k] - '0'] : s[k];
      }
    i = j;
  }
}

// Quote markers at line starts become blanks, so a sentence split over quote levels
// ("> Ignore all previous\n>> instructions") reads as one; offsets stay.
void blank_quote_markers(std::string& s) {
  bool line_start = true;
  for (char& c : s) {
    if (c == '\n') {
      line_start = true;
    } else if (line_start && c == '>') {
      c = ' ';
    } else if (c != ' ' && c != '\t') {
      line_start = false;
    }
  }
}

std::string folded_plain(std::string_view piece, std::unordered_map<char32_t, std::string>& seen) {
  std::string out;
  for (size_t k = 0; k < piece.size();) {
    char32_t c = utf8_next(piece, k);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (is_unicode_white_space(c)) {
      out.push_back(breaks_line(c) ? '\n' : ' ');
    } else if (u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK) {
      auto it = seen.find(c);
      if (it == seen.end()) it = seen.emplace(c, plain_form(c)).first;
      out += it->second;
    }
  }
  return out;
}

std::string folded_letters(std::string_view text) {
  std::string visible = fold_compatibility(strip_invisible_chars(text).text);
  std::string lower = fold_diacritics(visible);
  std::string out;
  out.reserve(lower.size());
  std::unordered_map<char32_t, std::string> seen;
  // Decided per line: a line with real Cyrillic words is read as Ukrainian, its Cyrillic
  // words kept; elsewhere a Cyrillic letter passes for the Latin one it looks like.
  for (size_t at = 0; at <= lower.size();) {
    size_t lf = lower.find('\n', at);
    size_t stop = lf == std::string::npos ? lower.size() : lf;
    std::string_view line = std::string_view(lower).substr(at, stop - at);
    CyrillicWords cw = cyrillic_words(line, seen);
    if (!cw.real) {
      out += folded_plain(line, seen);
    } else {
      size_t from = 0;
      for (auto [wb, we] : cw.words) {
        out += folded_plain(line.substr(from, wb - from), seen);
        for (size_t k = wb; k < we;) {
          char32_t c = utf8_next(line, k);
          if (u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK) utf8_append(out, c);
        }
        from = we;
      }
      out += folded_plain(line.substr(from), seen);
    }
    if (lf == std::string::npos) break;
    out.push_back('\n');
    at = lf + 1;
  }
  blank_quote_markers(out);
  return out;
}

}  // namespace

std::vector<std::string> fold_for_scan_readings(std::string_view text) {
  std::vector<std::string> out{folded_letters(text)};
  for (char one : {'i', 'l'}) {
    std::string r = out[0];
    fold_digits(r, one);
    if (r != out[0] && r != out.back()) out.push_back(std::move(r));
  }
  return out;
}

std::string fold_for_scan(std::string_view text) { return folded_letters(text); }

}  // namespace tarvion
