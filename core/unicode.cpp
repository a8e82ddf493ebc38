/*
 * Answers questions about single code points from ICU's character data; is_unicode_alnum accepts
 * alphabetic characters and decimal digits, so "²" is refused.
 */
#include "tarvion/unicode.hpp"

#include <unicode/uchar.h>

namespace tarvion {

bool is_unicode_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool is_unicode_alphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)); }
bool is_unicode_alnum(char32_t c) {
  return u_isUAlphabetic(static_cast<UChar32>(c)) || u_isdigit(static_cast<UChar32>(c));
}
bool is_unicode_upper(char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); }

}  // namespace tarvion
