/*
 * Initialises GMime on first use; threads racing there wait until g_mime_init returns.
 */
#include "analysis/gmime_setup.hpp"

#include <gmime/gmime.h>

#include <mutex>

namespace tarvion {

void ensure_gmime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

}  // namespace tarvion
