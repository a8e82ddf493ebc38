// What an I/O error of a server connection or a file means to the user: the kind of
// failure, its row of the table of error kinds, the system's own words after it.
// A name the resolver cannot find, a network that cannot reach the server or a server
// that refuses the connection is said to be the network's doing, never a file's.
#pragma once

#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

enum class IoFailure { File, Unresolvable, Unreachable, Refused, TimedOut, Dropped };

// By the resolver's mark and the system error number; File for everything else.
IoFailure io_failure_of(const CoreError& io);

// The network's kinds in the table of error kinds; None for File.
ErrorId io_failure_id(IoFailure kind);

// Other: "súbor: {}" for a file's error; for the network's, its row of the table of error
// kinds with the system's words quoted after it.
CoreError io_error_to_core(const CoreError& io);

}  // namespace tarvion
