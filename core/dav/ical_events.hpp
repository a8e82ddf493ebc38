// Calendar events from the calendar-data of CalDAV calendar-queries, and the queries.
//
// The objects are read with libical. Every time is shown in the user's zone (this
// machine's, through the C library): a UTC time converted, a TZID time through the
// system zone database (or, for a name that database lacks, the VTIMEZONE the object
// carries, else the IANA zone of a Windows zone name), a floating time as it is written.
// The end is DTEND, else DTSTART plus DURATION. Recurring events are expanded here, not by
// the server (servers differ: some compare a range only with the first occurrence): RRULE
// and RDATE add occurrences (an RDATE period with its own end), EXDATE removes them, a
// component with a RECURRENCE-ID replaces its occurrence (with RANGE=THISANDFUTURE that
// one and every later one), and each occurrence is answered once. A rule is stepped on the
// wall clock of its start, from near the span rather than from its first occurrence. Cancelled events and occurrences are left out: the views
// have no way to show them struck through, and a cancelled meeting shown as a normal one
// is worse than none.
//
// The range asked for is a span of the user's local days: from local midnight of the first
// day to local midnight after the last. An event belongs to it when it overlaps that span
// (an all-day event when one of its days is one of the span's days). An all-day event's
// DTEND is the day after its last one; the answer's `date_to` is always the last day an
// event is on, so the views draw 21 to 23 December for DTEND 24 December.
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
  std::string date;                    // the local day of the start, YYYY-MM-DD
  std::optional<std::string> date_to;  // the last local day, when it is not `date`
  std::optional<std::string> time;     // HH:MM local; none for an all-day event
  std::optional<std::string> time_to;  // HH:MM local of the end; none without an end or all-day
  bool all_day = false;
  std::string location;
  std::string calendar;  // the calendar's name
  std::string color;     // the calendar's colour
};

struct CivilDay {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
};
// A day written exactly YYYY-MM-DD that exists in the calendar; nothing otherwise.
std::optional<CivilDay> parse_day(std::string_view text);

// "neplatný dátum: {} (má byť RRRR-MM-DD)".
// Calendars and the C library disagree about days before year 1000 (and servers refuse them).

// The UTC instant of local midnight at the start of a day.
using LocalMidnight = std::function<std::chrono::sys_seconds(const CivilDay&)>;
// This machine's zone (the user's), through the C library.
std::chrono::sys_seconds local_midnight(const CivilDay& day);

// The local days asked for and the instants that bound them.
struct EventSpan {
  CivilDay first, last;
  std::chrono::sys_seconds start, end;  // local midnight of `first`, local midnight after `last`
};

// The span of the days `from` to `to` (both YYYY-MM-DD), or the refusal of a day not
// written that way, of a year before 1000, or of a `from` after `to`.
Result<EventSpan> event_span(std::string_view from, std::string_view to, const LocalMidnight& midnight = local_midnight);

// The calendar-query of the events that overlap the span (as the server judges it).
std::string calendar_query(const EventSpan& span);
// The same for the days `from` to `to`, or the refusal of event_span.
Result<std::string> calendar_query(std::string_view from, std::string_view to,
                                   const LocalMidnight& midnight = local_midnight);
// The calendar-query of every recurring event, whenever it starts: the occurrences in the
// span are found here.
std::string recurring_query();

// Said of a series whose occurrences run past what is followed, with its title.
inline constexpr std::string_view kTooManyOccurrences = "opakovaná udalosť má priveľa výskytov, ďalšie sa nezobrazia: ";

// The events of one calendar-data text inside the span, in the order of the components
// and, within a recurring event, of its occurrences; and what could not be shown.
struct CalendarRead {
  std::vector<CalendarEvent> events;
  std::vector<std::string> notes;  // kTooManyOccurrences + title, per series cut short
};
CalendarRead read_calendar(std::string_view text, std::string_view calendar, std::string_view color,
                           const EventSpan& span);
// The events alone.
std::vector<CalendarEvent> read_vevents(std::string_view text, std::string_view calendar, std::string_view color,
                                        const EventSpan& span);

}  // namespace tarvion
