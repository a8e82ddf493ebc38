/*
 * Turns clock readings into UTC text with an offset of +00:00. A time point is split by
 * to_utc_time into whole seconds and a non-negative nanosecond part, and rfc3339 formats that
 * pair; the two functions based on the current time go through both steps.
 */
#include "base/time_util.hpp"

#include <cstdio>
#include <limits>

namespace tarvion {

namespace {
// 0001-01-01T00:00:00 and 9999-12-31T23:59:59 as Unix seconds.
constexpr int64_t kMinSeconds = -62135596800;
constexpr int64_t kMaxSeconds = 253402300799;
}  // namespace

UtcTime to_utc_time(std::chrono::system_clock::time_point tp) {
  using namespace std::chrono;
  auto ns = duration_cast<nanoseconds>(tp.time_since_epoch()).count();
  int64_t s = ns / 1'000'000'000;
  int64_t r = ns % 1'000'000'000;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ns gives s = 0, r = -1
  // and becomes s = -1, r = 999999999.
  if (r < 0) {
    r += 1'000'000'000;
    --s;
  }
  return {s, static_cast<uint32_t>(r)};
}

UtcTime utc_now() { return to_utc_time(std::chrono::system_clock::now()); }

std::optional<std::string> rfc3339(UtcTime t) {
  using namespace std::chrono;
  // Keeps the year within the four digits that %04d writes, so texts stay comparable.
  if (t.seconds < kMinSeconds || t.seconds > kMaxSeconds) return std::nullopt;
  int64_t days = t.seconds / 86400;
  int64_t rem = t.seconds % 86400;
  // The same borrow for days: second -1 becomes day -1 with rem 86399, which prints as
  // 1969-12-31T23:59:59.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  year_month_day ymd{sys_days{std::chrono::days{days}}};
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                        static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60), static_cast<int>(rem % 60));
  std::string out(buf, static_cast<size_t>(n));
  if (t.nanos != 0) {
    if (t.nanos % 1'000'000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%03u", t.nanos / 1'000'000);
    } else if (t.nanos % 1'000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%06u", t.nanos / 1'000);
    } else {
      n = std::snprintf(buf, sizeof buf, ".%09u", t.nanos);
    }
    out.append(buf, static_cast<size_t>(n));
  }
  out += "+00:00";
  return out;
}

std::string rfc3339_now() { return *rfc3339(utc_now()); }

std::optional<std::string> rfc3339_days_before_now(int64_t days) {
  UtcTime now = utc_now();
  constexpr int64_t kMaxDays = std::numeric_limits<int64_t>::max() / 86400;
  // Checked before the multiplication below, which could otherwise overflow.
  if (days > kMaxDays || days < -kMaxDays) return std::nullopt;
  int64_t back = days * 86400;
  if (back > 0 && now.seconds - kMinSeconds < back) return std::nullopt;
  now.seconds -= back;
  return rfc3339(now);
}

}  // namespace tarvion
