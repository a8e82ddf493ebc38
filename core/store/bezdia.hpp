// bezdia: text folded to lower case without the accents of Slovak, Czech, Polish and
// Western European Latin letters. Both sides of every accent-insensitive comparison
// pass through the same routine (in SQL and in the program), so they agree exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"

struct sqlite3;

namespace tarvion {

std::string bezdia_fold(std::string_view text);

// Registers the deterministic one-argument SQL function `bezdia`.
Status register_bezdia(sqlite3* db);

// nullopt when valid; otherwise the description of the first UTF-8 fault, such as
// "invalid utf-8 sequence of 1 bytes from index 2" or
// "incomplete utf-8 byte sequence from index 5".
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace tarvion
