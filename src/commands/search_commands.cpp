// The search commands hladaj_filtrom (the cache) and hladaj_na_serveri (the servers); the
// work is mail/hladanie's.
#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "commands/mailbox_instance.hpp"
#include "mail/search.hpp"
#include "store/message_summary.hpp"

namespace tarvion::app {

namespace {

// The answer is an array read by position: the rows first, then the explanation.
Answer search_answer(const Result<SearchAnswer>& r) {
  if (!r) return failed(r.error());
  Json out = Json::array();
  out.push_back(serialize_message_list(r->rows));
  out.push_back(r->explanation);
  return out;
}

}  // namespace

void register_search_commands(CommandTable& t) {
  t.add("hladaj_filtrom", Run::Async, [](Invocation& inv) -> Answer {
    auto filter = inv.args.required<AiFilter>("filter");
    if (!filter) return std::unexpected(filter.error());
    // The store is asked for only after the filter was read, so an unreadable filter is answered
    // first.
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    return search_answer(search_with_filter(*store, *filter));
  });
  t.add("hladaj_na_serveri", Run::Async, [](Invocation& inv) -> Answer {
    auto filter = inv.args.required<AiFilter>("filter");
    if (!filter) return std::unexpected(filter.error());
    auto ucet = inv.args.optional<std::string>("ucet");
    // An absent ucet is no failure; it goes on to the search as an empty optional.
    if (!ucet) return std::unexpected(ucet.error());
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    // The temporary record lives until the whole return expression is done, so its server member
    // stays usable throughout the search.
    return search_answer(search_on_servers(*store, real_mailbox_ops().server, *filter, *ucet));
  });
}

}  // namespace tarvion::app
