// The events of every enabled calendar of every DAV account for a span of days.
//
// Each calendar is asked twice: for the span's events as the server finds them, and for
// every recurring one, whose occurrences are found here (servers differ in how they match
// a series against a range); an object both replies hold is read once. A calendar that
// fails is named in the notes and the others are still answered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "dav/ical_events.hpp"
#include "store/store.hpp"

namespace tarvion {

struct CalendarEvents {
  std::vector<CalendarEvent> events;
  // "{account} / {calendar}: {error}" per calendar that failed, and the reader's notes.
  std::vector<std::string> notes;
};

// The days `from` to `to`, both YYYY-MM-DD (they go into the queries' XML: only that form
// passes, in order); errors: the refusal of event_span or the settings document's.
Result<CalendarEvents> calendar_events(const Store& store, std::string_view from, std::string_view to);

}  // namespace tarvion
