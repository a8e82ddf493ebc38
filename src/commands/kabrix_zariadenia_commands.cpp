// The devices paired with the companion platform: the list, and the revocation of one
// (companion/device_revocation).
#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "companion/device_revocation.hpp"

namespace tarvion::app {

void register_kabrix_device_commands(CommandTable& t) {
  t.add("kabrix_zariadenia", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(paired_devices(store));
  }));
  t.add("kabrix_zariadenie_zrusit", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    auto wipe = inv.args.optional<bool>("vymazatUcty");
    if (!wipe) return std::unexpected(wipe.error());
    return value_answer(revoke_kabrix_device(store, *id, wipe->value_or(false)));
  }));
}

}  // namespace tarvion::app
