// Trimming and case mapping of UTF-8 text by the Unicode rules (not ASCII only), for
// the values that users type and the addresses that come from mail.
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

// Without the characters of the Unicode White_Space property at both ends.
std::string_view trim_white(std::string_view text);
// The full, locale-independent lower-case mapping (ẞ -> ß, İ -> i̇, final sigma).
std::string lower_full(std::string_view text);
// The text as it reads, for comparing what a sender wrote with a name: compatibility
// characters folded (NFKC: fullwidth "＠" and "ｂ" become "@" and "b") and the invisible
// format characters (bidi controls, zero-width characters, soft hyphen) removed.
std::string fold_compatibility(std::string_view text);
// The text composed (NFC): a name some address books write decomposed ("Z" + caron) is
// stored as the same letters typed on a keyboard.
std::string composed(std::string_view text);

}  // namespace tarvion
