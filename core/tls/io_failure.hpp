// What an I/O error of a server connection or a file means to the user: one table of
// the kinds of failure and the Slovak sentence of each, the system's own words after it.
// A name the resolver cannot find, a network that cannot reach the server or a server
// that refuses the connection is said to be the network's doing, never a file's.
#pragma once

#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

enum class IoFailure { File, Unresolvable, Unreachable, Refused, TimedOut, Dropped };

// By the resolver's mark and the system error number; File for everything else.
IoFailure io_failure_of(const CoreError& io);

// The sentence that stands before the system's words ("súbor" for File).
std::string_view io_failure_text(IoFailure kind);

// Other: "súbor: {}" for a file's error; for the network's, its sentence followed by the
// system's words in parentheses.
CoreError io_error_to_core(const CoreError& io);

}  // namespace tarvion
