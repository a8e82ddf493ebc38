// Starting a program that lives on by itself: by its absolute path, without a shell, in
// a session of its own, with the standard streams on /dev/null and none of our other
// descriptors. We never wait for it in the caller; a watcher thread only collects its
// exit status, so no zombie is left behind while we run.
#pragma once

#include <string>
#include <vector>

#include "base/core_error.hpp"

namespace tarvion {

// Other with the system's error text when the process cannot be created.
Status start_detached(const std::string& path, const std::vector<std::string>& args);

}  // namespace tarvion
