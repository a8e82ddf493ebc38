/*
 * Thin wrappers over ICU's property lookups, plus a white-space collapser that decodes UTF-8
 * character by character.
 */
#include "base/unicode.hpp"

#include "base/utf8.hpp"

#include <unicode/uchar.h>

namespace tarvion {

bool is_unicode_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool is_unicode_alphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)); }
bool is_unicode_alnum(char32_t c) {
  return u_isUAlphabetic(static_cast<UChar32>(c)) || u_isdigit(static_cast<UChar32>(c));
}
bool is_unicode_upper(char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); }

std::string collapse_white(std::string_view s) {
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < s.size();) {
    char32_t c = utf8_next(s, i);
    if (is_unicode_white_space(c)) {
      // A blank is only noted here and is written before the next visible character, so "  a \t b
      // " gives "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    utf8_append(out, c);
  }
  return out;
}

}  // namespace tarvion
