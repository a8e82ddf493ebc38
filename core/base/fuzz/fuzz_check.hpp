// The invariant checks of the fuzz targets: a broken one ends the run with abort(), which the
// mutation driver (and libFuzzer) report together with the input.
#pragma once

#include <cstdlib>

namespace tarvion {

inline void fuzz_check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace tarvion
