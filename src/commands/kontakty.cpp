// The local contacts of every source: search for address completion and the contact
// lists, and the count of each source with the reason Google contacts may be missing.
#include <algorithm>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/kontakty.hpp"
#include "commands/mailbox_answer.hpp"
#include "store/device_settings.hpp"
#include "store/store_contacts.hpp"

namespace tarvion::app {

Answer refreshing_contacts(Invocation& inv, const Store& store, Answer answer) {
  if (const AppState* state = inv.app.state()) (void)state->contact_search->refresh(store);
  return answer;
}

void register_contact_commands(CommandTable& t) {
  // At every keystroke: answered from the state's in-memory copy, which reads the table again
  // after it changed, so off the main thread.
  t.add("search_contacts", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
          const AppState* state = inv.app.state();  // set, as the store is
          auto q = inv.args.required<std::string>("q");
          if (!q) return std::unexpected(q.error());
          auto limit = inv.args.optional<uint32_t>("limit");
          if (!limit) return std::unexpected(limit.error());
          auto all = inv.args.optional<bool>("vsetky");
          if (!all) return std::unexpected(all.error());
          auto rows = state->contact_search->search(store, *q, limit->value_or(8), all->value_or(false));
          if (!rows) return failed(rows.error());
          Json out = Json::array();
          for (const auto& c : *rows) out.push_back(serialize_contact_row(c));
          return out;
        }));
  t.add("contacts_counts", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    auto counts = contact_counts_by_source(store);
    if (!counts) return failed(counts.error());
    auto reason = device_setting_get(store, "google_kontakty_dovod");
    if (!reason) return failed(reason.error());
    std::sort(counts->begin(), counts->end());  // keys in byte order
    Json sources = Json::object();
    for (const auto& [source, n] : *counts) sources[source] = n;
    return Json{{"google_dovod", reason->value_or("")}, {"zdroje", std::move(sources)}};
  }));
}

}  // namespace tarvion::app
