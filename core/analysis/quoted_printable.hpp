// Quoted-printable text decoded in one pass where its every "=" is an escape GMime's decoder
// reads plainly: two hex digits (either case), or a soft line break ("=" before CR LF or LF).
// Such text decodes to the same bytes as that decoder gives: escapes become their bytes,
// soft breaks vanish, everything else (blanks before a line end included) stays.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvion {

// The decoded bytes, or nothing when some "=" is followed otherwise (a stray "=", one at the
// end, "=" before blanks): such text is left to GMime's decoder.
std::optional<std::string> plain_quoted_printable(std::string_view encoded);

}  // namespace tarvion
