// Test seam, for tests only: the configurations that trust the built-in root set
// (shared and strict) also trust the roots added here, for the rest of the process.
// No setting of the program reaches this; a test that needs its own certificate
// authority to be accepted as public calls it before building a configuration.
#pragma once

#include <string>

#include "base/core_error.hpp"

namespace tarvion::testing {

// One or more PEM certificates; fails if none can be read.
Status add_builtin_roots_for_tests(const std::string& pem);
void clear_builtin_roots_for_tests();

}  // namespace tarvion::testing
