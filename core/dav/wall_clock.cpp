#include "dav/wall_clock.hpp"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace tarvion {

int64_t instant_of_wall(int64_t wall, const OffsetAt& offset_at) {
  // The offsets a day either side: no zone changes its clock twice within two days, and
  // every instant this local time can name lies between the two samples.
  constexpr int64_t kDay = 86'400;
  const int64_t before = offset_at(wall - kDay), after = offset_at(wall + kDay);
  const int64_t early = wall - before, late = wall - after;
  if (before == after) return early;
  const bool early_holds = offset_at(early) == before, late_holds = offset_at(late) == after;
  if (early_holds && late_holds) return std::min(early, late);  // passed twice: the first pass
  if (late_holds) return late;
  return early;  // in force before the change, or skipped: the offset before the gap
}

std::optional<NamedZone> NamedZone::find(std::string_view name) {
  std::shared_ptr<const icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(),
                                                                                  static_cast<int32_t>(name.size())))));
  if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
  NamedZone out;
  out.zone_ = std::move(zone);
  return out;
}

int64_t NamedZone::offset_at(int64_t utc) const {
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone_->getOffset(static_cast<UDate>(utc) * 1000.0, false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return (static_cast<int64_t>(raw) + dst) / 1000;
}

int64_t local_offset_at(int64_t utc) {
  const std::time_t at = static_cast<std::time_t>(utc);
  std::tm tm{};
  if (!localtime_r(&at, &tm)) return 0;
  return tm.tm_gmtoff;
}

}  // namespace tarvion
