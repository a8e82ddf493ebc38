// Reading RFC 3339 time stamps back ("2026-01-31T08:00:00Z", "…+01:00", with or without a
// fraction of a second) as Unix seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvion {

// Whole seconds since the Unix epoch (the fraction is dropped), or nothing when the text
// is not a valid RFC 3339 date-time.
std::optional<int64_t> parse_rfc3339_seconds(std::string_view text);

}  // namespace tarvion
