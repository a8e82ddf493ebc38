// Zone names as Windows writes them ("Pacific Standard Time"), which calendars of that
// world put into TZID without a VTIMEZONE, mapped to the IANA zone of the same rules
// through ICU's table (its zone for the world, territory "001").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvion {

// "Pacific Standard Time" -> "America/Los_Angeles"; nothing for a name ICU does not know.
std::optional<std::string> iana_zone_of_windows_name(std::string_view name);

}  // namespace tarvion
