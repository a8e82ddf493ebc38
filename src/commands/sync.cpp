// The settings sync's commands.
#include "app.hpp"
#include "commands/commands.hpp"
#include "sync/sync_commands.hpp"

namespace tarvion::app {

// Registers the settings sync commands. Each takes the call's store, answers its failure if there
// is none, and otherwise passes the sync function's result through answer_from_text.
void register_sync_commands(CommandTable& t) {
  // Reads only the device setting: answered on the main thread.
  t.add("sync_status", Run::Sync, [](Invocation& inv) -> Answer {
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    return answer_from_text(::tarvion::sync_status(*store));
  });
  t.add("sync_setup", Run::Async, [](Invocation& inv) -> Answer {
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    // The arguments go on as one object, an empty one when the call's arguments are not an object.
    return answer_from_text(::tarvion::sync_setup(*store, inv.args.object()));
  });
  using Plain = CommandAnswer (*)(const Store&);
  for (auto [name, run] : {std::pair<const char*, Plain>{"sync_now", ::tarvion::sync_now},
                           {"sync_off", ::tarvion::sync_off},
                           {"sync_delete", ::tarvion::sync_delete}}) {
    // `run` is captured by value, as the loop variable is gone by the time a call comes.
    t.add(name, Run::Async, [run](Invocation& inv) -> Answer {
      auto store = inv.app.store();
      if (!store) return std::unexpected(store.error());
      return answer_from_text(run(*store));
    });
  }
}

}  // namespace tarvion::app
