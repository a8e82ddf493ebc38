// The digest of a message as received, over everything that opening it reads before the
// sender is judged: the HTML (what the cleaner reads), the plain text, the subject and the
// inline images (what the content signals read, through the reader's data: addresses).
// Kept beside the cached body with the cleaned HTML and the signals found, it lets a later
// opening of the same message, in this run or after a restart, skip that work; the
// received texts themselves are never stored.
#pragma once

#include <string>

#include "analysis/sprava.hpp"

namespace tarvion {

// Part of every digest: raise it whenever the cleaner, the cid: substitution or the
// content rules answer differently for the same message (a test pins their answers to a
// sample), so that what an older build kept is found anew.
inline constexpr int kReadingVersion = 2;

// 64 lower-case hexadecimal digits of a SHA-256.
std::string reading_digest(const MessageDetail& received);

}  // namespace tarvion
