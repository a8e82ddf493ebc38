/*
 * Multiplies sysinfo's total by its mem_unit, a zero unit counting as one byte, before converting
 * to GiB.
 */
#include "ai/memory.hpp"

#include <sys/sysinfo.h>

namespace tarvion {

uint64_t total_ram_gb() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0 || info.totalram == 0) return kRamFallbackGb;
  uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  return ram_gb_from_bytes(static_cast<uint64_t>(info.totalram) * unit);
}

}  // namespace tarvion
