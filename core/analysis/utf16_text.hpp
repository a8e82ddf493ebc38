// Text declared as UTF-16 without saying the byte order. A byte-order mark decides; without
// one, the order whose reading looks more like text (ICU's charset detector) wins, and when
// neither does, big-endian, as RFC 2781 says for unmarked text.
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

enum class Utf16Order { Big, Little };

// "utf-16", "ucs-2" and their other spellings, any case; not the names with an order.
bool is_unordered_utf16_charset(std::string_view charset);

// The order the bytes are in, judged as above (a mark counts).
Utf16Order utf16_order(std::string_view bytes);

// The bytes as UTF-8 without the mark; a broken pair or a lone last byte gives U+FFFD.
std::string utf16_to_utf8(std::string_view bytes);

}  // namespace tarvion
