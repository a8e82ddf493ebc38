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
// Folds text from i up to `end` (finishing the character that spans it) onto `out`.
void bezdia_fold_append(std::string_view text, size_t& i, size_t end, std::string& out);

// bezdia of the text decomposed (NFD) with its combining marks dropped: a name stored
// decomposed, as some address books write it, folds as the same name typed composed, and
// accents bezdia does not know go as well. Contacts are matched by this fold on both sides.
std::string bezdia_fold_marks(std::string_view text);

// Whether the folded text holds `needle` (itself folded): what SQLite's
// bezdia(text) LIKE '%' || needle || '%' answers for valid UTF-8 text and a needle that
// bezdia_contains_needle takes, without folding more of the text than it needs.
bool bezdia_contains(std::string_view text, std::string_view needle);
// A folded word with no LIKE wildcard and no NUL, not empty.
bool bezdia_contains_needle(std::string_view folded);

// Registers the deterministic SQL functions `bezdia(text)`, `bezdia_znaky(text)`
// (bezdia_fold_marks) and `bezdia_obsahuje(text, needle)`, the last bezdia(text) LIKE
// '%' || needle || '%' with the same errors.
Status register_bezdia(sqlite3* db);

// nullopt when valid; otherwise where the first UTF-8 fault is, such as
// "chybný znak na bajte 2 (dĺžka 1)" or "neúplný znak na bajte 5" (bytes count from 0).
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace tarvion
