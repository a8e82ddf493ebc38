// CardDAV and CalDAV commands: dav_add, dav_toggle, dav_remove, dav_sync_contacts and
// dav_events. The work is core/dav's (dav_setup, address_book_sync, dav_calendars); here
// the arguments are read and the values written as JSON.
#include <optional>
#include <string>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/kontakty.hpp"
#include "commands/store_command.hpp"
#include "dav/address_book_sync.hpp"
#include "dav/dav_calendars.hpp"
#include "dav/dav_setup.hpp"

namespace tarvion::app {
namespace {

// Every key is written for each event: an absent end date, start time or end time becomes null
// instead of being left out, so a reader can tell it from an empty text.
Json event_json(const CalendarEvent& e) {
  auto maybe = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
  Json j = Json::object();
  j["uid"] = e.uid;
  j["title"] = e.title;
  j["date"] = e.date;
  j["date_to"] = maybe(e.date_to);
  j["time"] = maybe(e.time);
  j["time_to"] = maybe(e.time_to);
  j["all_day"] = e.all_day;
  j["location"] = e.location;
  j["calendar"] = e.calendar;
  j["color"] = e.color;
  return j;
}

// [events, notes].
Answer events_answer(const Result<CalendarEvents>& r) {
  // A failed reading answers the error alone. Otherwise both lists are there even when empty, as
  // [[], []], and their position tells them apart: events first, notes second.
  if (!r) return failed(r.error());
  Json events = Json::array(), notes = Json::array();
  for (const auto& e : r->events) events.push_back(event_json(e));
  for (const auto& n : r->notes) notes.push_back(n);
  return Json::array({std::move(events), std::move(notes)});
}

}  // namespace

void register_dav_commands(CommandTable& t) {
  // The input is read as one DavInput record, and a refusal of it ends the command before dav_add
  // touches the store.
  t.add("dav_add", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto input = inv.args.required<DavInput>("input");
    if (!input) return std::unexpected(input.error());
    return value_answer(dav_add(store, *input));
  }));
  // The four arguments are read in turn and the first refused one is the answer, so nothing is
  // switched on a partly read request. enabled carries the wanted state itself, so no earlier
  // state has to be read here to work it out.
  t.add("dav_toggle", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("id");
    if (!id) return std::unexpected(id.error());
    auto kind = inv.args.required<std::string>("kind");
    if (!kind) return std::unexpected(kind.error());
    auto href = inv.args.required<std::string>("href");
    if (!href) return std::unexpected(href.error());
    auto enabled = inv.args.required<bool>("enabled");
    if (!enabled) return std::unexpected(enabled.error());
    return value_answer(dav_toggle(store, *id, *kind, *href, *enabled));
  }));
  t.add("dav_remove", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("id");
    if (!id) return std::unexpected(id.error());
    // The removal runs first, as the argument of the call, and refreshing_contacts then receives
    // its answer along with the store. dav_sync_contacts takes the same path, while dav_add and
    // dav_toggle answer directly.
    return refreshing_contacts(inv, store, value_answer(dav_remove(store, *id)));
  }));
  t.add("dav_sync_contacts", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("id");
    if (!id) return std::unexpected(id.error());
    return refreshing_contacts(inv, store, value_answer(sync_dav_contacts(store, *id)));
  }));
  t.add("dav_events", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto from = inv.args.required<std::string>("from");
    if (!from) return std::unexpected(from.error());
    auto to = inv.args.required<std::string>("to");
    if (!to) return std::unexpected(to.error());
    // from and to are checked here only for being present as text; their form and order are left
    // to calendar_events, whose failure events_answer passes on.
    return events_answer(calendar_events(store, *from, *to));
  }));
}

}  // namespace tarvion::app
