// The settings document's commands.
#include "app.hpp"
#include "commands/commands.hpp"
#include "profile/profile_commands.hpp"
#include "sync/sync_commands.hpp"

namespace tarvion::app {

void register_profile_commands(CommandTable& t) {
  t.add("get_profile", Run::Sync, [](Invocation& inv) -> Answer {
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    return answer_from_text(::tarvion::get_profile(*store));
  });
  t.add("set_profile", Run::Async, [](Invocation& inv) -> Answer {
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    // A configured sync runs once after the save; its outcome shows only in sync_status.
    return answer_from_text(::tarvion::set_profile(*store, inv.args.object(), ::tarvion::run_profile_sync));
  });
}

}  // namespace tarvion::app
