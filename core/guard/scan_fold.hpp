// The text an instruction scan reads: one spelling for each way a sender can write the same
// words so that a reader sees them and a phrase list does not. Compatibility forms
// (fullwidth, mathematical letters) become plain letters, format characters go, letters
// are lower-cased and lose their accents, look-alike letters of other scripts (Cyrillic
// "о", Greek "ο") become the Latin letter they imitate, and every Unicode space becomes
// a blank or a line feed. ASCII text comes back lower-cased and otherwise unchanged, so
// byte distances in it stay what they were.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

std::string fold_for_scan(std::string_view text);

// Every reading of the text the scan needs: fold_for_scan's first, then, when they differ
// from it, the same with digits inside words read as letters ("1gn0re", "pr3vious"), "1"
// once as "i" and once as "l" ("a11"). Offsets are the same in every reading.
std::vector<std::string> fold_for_scan_readings(std::string_view text);

}  // namespace tarvion
