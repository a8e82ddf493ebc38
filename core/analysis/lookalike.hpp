// Look-alike text by ICU's spoof checker (UTS #39): which letters a name is written in, and
// the skeleton that maps each letter to the one it is confused with ("раураl" -> "paypal").
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

// The confusable skeleton of UTF-8 text (invalid sequences read as U+FFFD); the text itself
// when the checker cannot be made.
std::string lookalike_skeleton(std::string_view text);

// The text with each non-ASCII character whose skeleton is plain ASCII replaced by that
// skeleton (a Cyrillic "е" by "e"), everything else kept: an address written with
// look-alike letters reads as the address it imitates.
std::string with_ascii_lookalikes(std::string_view text);

// A mail domain (raw UTF-8 or with xn-- labels) that imitates another: letters of scripts no
// single language mixes (beyond the checker's moderately restrictive level), or, under an
// ASCII top-level domain, a label wholly in another script whose skeleton is plain ASCII
// (a Cyrillic "аррӏе"). Pure ASCII names and names in one language's letters pass.
bool domain_imitates_another(std::string_view domain);

}  // namespace tarvion
