// Reading RFC 3339 time stamps back ("2026-01-31T08:00:00Z", "…+01:00", with or without a
// fraction of a second), to the nanosecond, and rewriting a received time into the
// program's one time form (base/time_util.hpp), which is compared as text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/time_util.hpp"

namespace tarvion {

// The instant, fraction kept (digits beyond the ninth are cut off), or a short English
// description of what is wrong ("premature end of input", "input contains invalid
// characters", "input is out of range", "trailing input").
std::expected<UtcTime, std::string> parse_rfc3339(std::string_view text);

// Whole seconds since the Unix epoch (the fraction is dropped), or nothing when the text
// is not a valid RFC 3339 date-time.
std::optional<int64_t> parse_rfc3339_seconds(std::string_view text);

// The same instant in UTC in the program's time form ("2026-12-24T08:00:00.000Z" gives
// "2026-12-24T08:00:00+00:00", "…07:00:00.250+01:00" gives "…06:00:00.250+00:00"), or
// the parse fault's description.
std::expected<std::string, std::string> normalized_time_text(std::string_view text);

}  // namespace tarvion
