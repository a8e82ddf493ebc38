/*
 * Gathers events one enabled calendar at a time: two REPORTs fill a list of object texts, which
 * are parsed only after both have succeeded. A refused span or an unreadable profile ends the
 * whole call, while a calendar's own failure becomes a note.
 */
#include "dav/dav_calendars.hpp"

#include <optional>
#include <unordered_set>

#include "dav/collection_report.hpp"
#include "profile/profile_store.hpp"

namespace tarvion {

Result<CalendarEvents> calendar_events(const Store& store, std::string_view from, std::string_view to) {
  auto span = event_span(from, to);
  if (!span) return fail(span.error());
  const std::string in_span = calendar_query(*span), recurring = recurring_query();
  auto profile = load_profile(store);
  if (!profile) return fail(profile.error());
  CalendarEvents out;
  for (const auto& account : profile->dav)
    for (const auto& calendar : account.calendars) {
      if (!calendar.enabled) continue;
      const std::string where = account.name + " / " + calendar.name + ": ";
      std::vector<std::string> objects;
      std::unordered_set<std::string> seen;
      std::optional<CoreError> failure;
      std::vector<std::string> shed;
      for (const std::string* body : {&in_span, &recurring}) {
        // Read as it arrives, each object within its limit: one event's attachment leaves
        // out only that attachment.
        auto read = streamed_report(account, calendar, *body, "1", "calendar-data", [&](StreamedValue v) {
          // Duplicates are told by their whole text, so copies that differ in one byte are both
          // kept. Returning here also keeps the shed notice from appearing twice. The set holds
          // its own copy, which leaves `v.text` free to be moved below.
          if (!seen.insert(v.text).second) return;
          if (!v.shed.empty()) shed.push_back(shed_notice(v, "SUMMARY"));
          objects.push_back(std::move(v.text));
        });
        if (!read) {
          failure = read.error();
          break;
        }
      }
      // If the first query delivered 12 objects and the second fails, all 12 are dropped with
      // their shed notices, and the calendar adds just this one note.
      if (failure) {
        out.notes.push_back(where + core_error_display(*failure));
        continue;
      }
      for (const auto& note : shed) out.notes.push_back(where + note);
      for (const auto& text : objects) {
        auto read = read_calendar(text, calendar.name, calendar.color, *span);
        for (auto& e : read.events) out.events.push_back(std::move(e));
        for (const auto& note : read.notes) out.notes.push_back(where + note);
      }
    }
  return out;
}

}  // namespace tarvion
