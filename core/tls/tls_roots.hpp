// The built-in root set: public root certification authorities embedded at build time
// (see gen_builtin_roots.cmake), plus the roots a test added through the test seam.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>

#include "base/core_error.hpp"

namespace tarvion::tls_roots {

extern const char* const kPems[];
extern const size_t kCount;

// A new store holding the built-in roots (and any test roots); the caller owns it.
Result<X509_STORE*> new_builtin_store();

// Counts the changes to the roots tests added, so a store built before one is known
// to be stale.
uint64_t test_roots_generation();

}  // namespace tarvion::tls_roots
