// Program time stamps: RFC 3339 in UTC of one shape, compared as text:
// YYYY-MM-DDTHH:MM:SS, then .fff / .ffffff / .fffffffff only when the sub-second part is
// not zero (the fewest digits that show it exactly), then "+00:00" (never "Z").
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tarvion {

// Seconds since the Unix epoch plus nanoseconds, wide enough for any calendar date.
struct UtcTime {
  int64_t seconds = 0;
  uint32_t nanos = 0;
};

UtcTime utc_now();
UtcTime to_utc_time(std::chrono::system_clock::time_point tp);
// Years 1 to 9999 only; nullopt outside them.
std::optional<std::string> rfc3339(UtcTime t);
std::string rfc3339_now();
// now minus days × 86400 s, or nullopt when that falls before year 1.
std::optional<std::string> rfc3339_days_before_now(int64_t days);

}  // namespace tarvion
