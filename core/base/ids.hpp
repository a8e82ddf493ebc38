// Identifiers from the system's random source.
#pragma once

#include <string>

#include "base/core_error.hpp"

namespace tarvion {

// Random bytes from getrandom(2); fails only when the kernel refuses.
Status random_bytes(void* out, size_t len);
// A UUID version 4 in its lower-case 8-4-4-4-12 form.
Result<std::string> uuid_v4();

}  // namespace tarvion
