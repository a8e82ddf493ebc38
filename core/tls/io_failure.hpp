// What an I/O error of a server connection or a file means to the user: the kind of
// failure, its row of the table of error kinds, the system's own words after it.
// A name the resolver cannot find, a network that cannot reach the server or a server
// that refuses the connection is said to be the network's doing, never a file's.
#pragma once

#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

// The network's row of the table of error kinds, by the resolver's mark and the system error
// number; None for everything else (a file's error, or words without a number).
ErrorId io_network_id(const CoreError& io);

// Other: "súbor: {}" for a file's error; for the network's, its row of the table of error
// kinds with the system's words quoted after it.
CoreError io_error_to_core(const CoreError& io);

}  // namespace tarvion
