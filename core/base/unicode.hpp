// Unicode character classes (ICU). Case mapping and trimming: unicode_text.hpp.
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

bool is_unicode_white_space(char32_t c);
bool is_unicode_alphabetic(char32_t c);
bool is_unicode_alnum(char32_t c);  // letters and digits (any script)
bool is_unicode_upper(char32_t c);

// Every run of Unicode white space made one blank, none at either end.
std::string collapse_white(std::string_view text);

}  // namespace tarvion
