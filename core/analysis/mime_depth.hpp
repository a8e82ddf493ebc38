// A bound on how deep a message's MIME parts nest, applied to the bytes before GMime parses
// them. Hostile mail nests multiparts and carried messages hundreds of thousands deep: GMime
// compares every line that starts with "--" with each boundary still open, so its parse
// grows with the depth times the lines (a boundary of its own at each of 150,000 levels
// takes seconds), and the part tree it builds is walked again by every reader of it.
// Ordinary mail, forwarded chains included, nests a few levels; what lies deeper than
// kMaxMimeDepth is replaced by one short text part that says so, and the parts around it
// stay as they were. The scan reads part boundaries as GMime does (a line of "--", an open
// boundary and blanks, the innermost first) and follows the whole tree, one look-up per
// boundary line; down to the bound GMime reads each Content-Type field, below it a plain
// reading finds where the cut ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

typedef struct _GMimeParserOptions GMimeParserOptions;

namespace tarvion {

// Levels of multiparts and carried messages kept, the message itself the first.
inline constexpr size_t kMaxMimeDepth = 64;

// The text of the part that stands in for what lay deeper.
inline constexpr std::string_view kDeepPartsNotice = "(Časti správy vnorené hlbšie ako 64 úrovní sa nezobrazujú.)";

// The bytes with every part deeper than kMaxMimeDepth replaced by the notice part; nothing
// when no part lies deeper (the bytes are then parsed as they came).
std::optional<std::string> bound_mime_depth(std::string_view raw, GMimeParserOptions* options);

}  // namespace tarvion
