#include "tarvion/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tarvion {

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool is_unicode_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool is_unicode_alphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)); }
bool is_unicode_alnum(char32_t c) {
  return u_isUAlphabetic(static_cast<UChar32>(c)) || u_isdigit(static_cast<UChar32>(c));
}
bool is_unicode_upper(char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); }

}  // namespace tarvion
