// The platform's calendar and its work items, read afresh on every call and kept nowhere.
#include <string>

#include "app.hpp"
#include "base/json_write.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "kabrix/kabrix_kalendar_api.hpp"
#include "profile/profile_store.hpp"

namespace tarvion::app {

// Answers two read-only calendar commands through one chain: take the store, check the arguments,
// load the profile, ask the platform, turn the result into JSON. Each step returns its own error
// at once, so a bad argument is reported before the profile is loaded or the platform asked. Store
// and argument errors are passed on as they are, while profile and platform errors go through
// failed().
void register_kabrix_calendar_commands(CommandTable& t) {
  t.add("kabrix_kalendar", Run::Async, [](Invocation& inv) -> Answer {
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    auto od = inv.args.required<std::string>("od");
    if (!od) return std::unexpected(od.error());
    // The variable ends in an underscore because do is a C++ keyword; the argument keeps its plain
    // name.
    auto do_ = inv.args.required<std::string>("do");
    if (!do_) return std::unexpected(do_.error());
    auto p = load_profile(*store);
    if (!p) return failed(p.error());
    auto calendar = kabrix_calendar(p->kabrix.url, *od, *do_, p->kabrix.firmy);
    if (!calendar) return failed(calendar.error());
    return json::to_value(*calendar);
  });
  t.add("kabrix_polozka", Run::Async, [](Invocation& inv) -> Answer {
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    auto typ = inv.args.required<std::string>("typ");
    if (!typ) return std::unexpected(typ.error());
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    auto partner = inv.args.optional<int64_t>("partner");
    if (!partner) return std::unexpected(partner.error());
    auto p = load_profile(*store);
    if (!p) return failed(p.error());
    // Ends the command before a path is built or a request made when no platform address is set.
    if (p->kabrix.url.empty()) return std::unexpected(std::string("Kabrix nie je nastavené"));
    auto item = kabrix_item(p->kabrix.url, kabrix_item_path(*typ, *id, partner->value_or(0)));
    if (!item) return failed(item.error());
    return json::to_value(*item);
  });
}

}  // namespace tarvion::app
