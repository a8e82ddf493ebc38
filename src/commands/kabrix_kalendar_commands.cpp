// The calendar commands of the companion platform: kabrix_kalendar and kabrix_polozka
// (companion/platform_calendar).
#include <string>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "companion/platform_calendar.hpp"

namespace tarvion::app {

// Adapts two calendar commands to the companion calls: with_store supplies the store, the lambda
// reads its arguments in order and stops at the first that fails, and value_answer turns the
// call's result into the answer. The profile and the platform's address are not read here.
void register_kabrix_calendar_commands(CommandTable& t) {
  t.add("kabrix_kalendar", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto od = inv.args.required<std::string>("od");
    if (!od) return std::unexpected(od.error());
    auto do_ = inv.args.required<std::string>("do");
    if (!do_) return std::unexpected(do_.error());
    return value_answer(platform_calendar(store, *od, *do_));
  }));
  t.add("kabrix_polozka", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto typ = inv.args.required<std::string>("typ");
    if (!typ) return std::unexpected(typ.error());
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    auto partner = inv.args.optional<int64_t>("partner");
    // Only an argument that fails to read ends the command here. One left out becomes 0 below, so
    // platform_item cannot tell it from an explicit 0.
    if (!partner) return std::unexpected(partner.error());
    return value_answer(platform_item(store, *typ, *id, partner->value_or(0)));
  }));
}

}  // namespace tarvion::app
