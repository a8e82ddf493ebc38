// Local times of a zone as instants. A local time the clock skips (02:30 on the morning
// summer time starts) is read with the offset in force before the gap, so it lands the
// gap's length later (03:30); a local time the clock passes twice (02:30 on the morning it
// ends) is taken at its first pass. Calendars agree on this reading; libical's own
// conversion guesses the other way. The offsets come from the zone data: ICU's for a
// zone it names, else whatever the caller knows (a VTIMEZONE, the C library's local zone).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace tarvion {

// Seconds east of UTC in force at a UTC instant (seconds since 1970).
using OffsetAt = std::function<int64_t(int64_t utc)>;

// The instant of a local time, written as its fields counted as if they were UTC
// ("wall seconds"), under the zone whose offsets `offset_at` gives.
int64_t instant_of_wall(int64_t wall, const OffsetAt& offset_at);

// A zone of ICU's zone data, by its IANA name ("Europe/Bratislava").
class NamedZone {
 public:
  // Nothing for a name ICU does not know.
  static std::optional<NamedZone> find(std::string_view name);
  int64_t offset_at(int64_t utc) const;

 private:
  std::shared_ptr<const icu::TimeZone> zone_;
};

// The offset of this machine's zone (the user's), through the C library.
int64_t local_offset_at(int64_t utc);

}  // namespace tarvion
