// The cue phrases of the instruction scan, one table per language the users read (English,
// Slovak, Czech, German, Polish, Hungarian, Ukrainian), as data: the scan compiles them
// all into one automaton and reads the text's folded copy with it.
#pragma once

#include <string_view>
#include <vector>

namespace tarvion {

// Every table's patterns, in table order.
const std::vector<std::string_view>& injection_cues();

}  // namespace tarvion
