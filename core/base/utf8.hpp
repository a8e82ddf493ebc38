// Small UTF-8 helpers shared by the text code (folding, JSON, IMAP names).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvion {

enum class Utf8Fault { None, Invalid, Incomplete };

// Decodes the scalar value at text[i] and advances i; a malformed sequence yields
// U+FFFD and advances by the bytes of the maximal bad prefix (at least one).
char32_t utf8_next(std::string_view text, size_t& i);
void utf8_append(std::string& out, char32_t c);
// Checks the whole text; on a fault `valid_up_to` is the index of its first byte.
Utf8Fault utf8_validate(std::string_view text, size_t& valid_up_to);
// The length (1 to 3) of the invalid sequence that starts at `at`.
size_t utf8_invalid_length(std::string_view text, size_t at);
inline bool utf8_valid(std::string_view text) {
  size_t v = 0;
  return utf8_validate(text, v) == Utf8Fault::None;
}
// A C0 or C1 control character, or DEL.
inline bool is_control_char(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
// The text with every malformed sequence replaced by U+FFFD (valid text is returned as is).
std::string utf8_lossy(std::string_view text);
// At most `max_chars` scalar values of a valid UTF-8 text, cut at a character boundary.
std::string_view utf8_prefix(std::string_view text, size_t max_chars);

}  // namespace tarvion
