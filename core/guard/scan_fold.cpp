#include "guard/scan_fold.hpp"

#include <unordered_map>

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

}  // namespace

std::string fold_for_scan(std::string_view text) {
  std::string visible = fold_compatibility(strip_invisible_chars(text).text);
  std::string lower = fold_diacritics(visible);
  std::string out;
  out.reserve(lower.size());
  std::unordered_map<char32_t, std::string> seen;
  for (size_t i = 0; i < lower.size();) {
    char32_t c = utf8_next(lower, i);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (is_unicode_white_space(c)) {
      out.push_back(breaks_line(c) ? '\n' : ' ');
    } else if (u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK) {
      continue;  // an accent left alone on its letter
    } else {
      auto it = seen.find(c);
      if (it == seen.end()) it = seen.emplace(c, plain_form(c)).first;
      out += it->second;
    }
  }
  return out;
}

}  // namespace tarvion
