// Starting a program that lives on by itself (the model runtime, the program's own
// restart): by its absolute path, without a shell, in a session of its own, with none of
// our descriptors but the standard streams and our signal handling reset. We never wait
// for it in the caller; a watcher thread only collects its exit status, so no zombie is
// left behind while we run.
#pragma once

#include <string>
#include <vector>

#include "base/core_error.hpp"

namespace tarvion {

enum class DetachedStreams {
  Null,     // standard input, output and error on /dev/null
  Inherit,  // ours, so that a restarted program writes where this one did
};

// `args` follow the program's path, which is its argv[0]. Other with the system's error
// text when the process cannot be created.
Status start_detached(const std::string& path, const std::vector<std::string>& args,
                      DetachedStreams streams = DetachedStreams::Null);

}  // namespace tarvion
