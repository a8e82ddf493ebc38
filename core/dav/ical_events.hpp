// Calendar events from the calendar-data of a CalDAV calendar-query, and the query itself.
// Each VEVENT gives one event at its own DTSTART (recurrence rules are not expanded; the
// server's time-range filter decides which components arrive); what an alarm inside it
// says is passed over. Times are shown as the calendar wrote them.
//
// The range asked for is a span of the user's local days: from local midnight of the first
// day to local midnight after the last, written in UTC, so that an event late in the
// evening or early in the morning of the user's zone is not cut off by a UTC day edge.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"

namespace tarvion {

struct CalendarEvent {
  std::string uid;
  std::string title;
  std::string date;                    // the DTSTART date, YYYY-MM-DD
  std::optional<std::string> date_to;  // a DTEND date that differed from `date` when read
  std::optional<std::string> time;     // HH:MM; none for an all-day start
  std::optional<std::string> time_to;  // HH:MM of DTEND; none when absent or all-day
  bool all_day = false;
  std::string location;
  std::string calendar;  // the calendar's name
  std::string color;     // the calendar's colour
};

// The events of one calendar-data text, in order; a VEVENT without DTSTART or without its
// END line gives none.
std::vector<CalendarEvent> read_vevents(std::string_view text, std::string_view calendar, std::string_view color);

struct CivilDay {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
};
// A day written exactly YYYY-MM-DD that exists in the calendar; nothing otherwise.
std::optional<CivilDay> parse_day(std::string_view text);

// "neplatný dátum: {} (má byť RRRR-MM-DD)".
inline constexpr std::string_view kBadDayPrefix = "neplatný dátum: ";
inline constexpr std::string_view kBadDaySuffix = " (má byť RRRR-MM-DD)";

// The UTC instant of local midnight at the start of a day.
using LocalMidnight = std::function<std::chrono::sys_seconds(const CivilDay&)>;
// This machine's zone (the user's), through the C library.
std::chrono::sys_seconds local_midnight(const CivilDay& day);

// The calendar-query body for the local days `from` to `to` (both YYYY-MM-DD), or the
// refusal of a day that is not written that way.
Result<std::string> calendar_query(std::string_view from, std::string_view to,
                                   const LocalMidnight& midnight = local_midnight);

}  // namespace tarvion
