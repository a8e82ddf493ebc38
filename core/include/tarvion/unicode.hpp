// Unicode case mapping and character classes (ICU) for user-visible text.
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

// The full lower-case mapping of the root locale; malformed UTF-8 becomes U+FFFD.
std::string unicode_lower(std::string_view text);

bool is_unicode_white_space(char32_t c);
bool is_unicode_alphabetic(char32_t c);
bool is_unicode_alnum(char32_t c);  // letters and digits (any script)
bool is_unicode_upper(char32_t c);

}  // namespace tarvion
