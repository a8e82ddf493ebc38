// The platform's calendar and its work items, read afresh on every call and kept nowhere.
#include <string>

#include "app.hpp"
#include "base/json_write.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "kabrix/kabrix_kalendar_api.hpp"
#include "profile/profile_store.hpp"

namespace tarvion::app {

void register_kabrix_calendar_commands(CommandTable& t) {
  t.add("kabrix_kalendar", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto od = inv.args.required<std::string>("od");
    if (!od) return std::unexpected(od.error());
    auto do_ = inv.args.required<std::string>("do");
    if (!do_) return std::unexpected(do_.error());
    auto p = load_profile(store);
    if (!p) return failed(p.error());
    return value_answer(kabrix_calendar(p->kabrix.url, *od, *do_, p->kabrix.firmy));
  }));
  t.add("kabrix_polozka", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto typ = inv.args.required<std::string>("typ");
    if (!typ) return std::unexpected(typ.error());
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    auto partner = inv.args.optional<int64_t>("partner");
    if (!partner) return std::unexpected(partner.error());
    auto p = load_profile(store);
    if (!p) return failed(p.error());
    if (p->kabrix.url.empty()) return std::unexpected(std::string("Kabrix nie je nastavené"));
    return value_answer(kabrix_item(p->kabrix.url, kabrix_item_path(*typ, *id, partner->value_or(0))));
  }));
}

}  // namespace tarvion::app
