// Installed memory, by which the AI settings recommend a local model.
#pragma once

#include <cstdint>

namespace tarvion {

inline constexpr uint64_t kRamFallbackGb = 16;

// Whole GiB of a byte count, rounded down.
constexpr uint64_t ram_gb_from_bytes(uint64_t bytes) { return bytes >> 30; }

// The machine's physical memory in whole GiB (sysinfo); 16 when it cannot be had.
uint64_t total_ram_gb();

}  // namespace tarvion
