// The settings document's commands.
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.hpp"
#include "commands/store_command.hpp"
#include "profile/profile_save.hpp"
#include "profile/profile_set_aside.hpp"
#include "profile/profile_store.hpp"
#include "sync/sync_control.hpp"

namespace tarvion::app {

void register_profile_commands(CommandTable& t) {
  // Every read of the store runs off the main thread: behind a sync's batch or a long list
  // the window would otherwise stop.
  t.add("get_profile", Run::Async,
        with_store([](Invocation&, const Store& store) -> Answer { return value_answer(load_profile(store)); }));
  // Once for each setting-aside of a damaged document, its moment; else null.
  t.add("profile_odlozeny", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
          return value_answer(take_set_aside_notice(store));
        }));
  t.add("set_profile", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
          auto p = plain_arg<Profile>(inv.args, "profile");
          if (!p) return std::unexpected(p.error());
          // The names of the members the front end changed; absent, every member it writes.
          auto changed = plain_arg<std::optional<std::vector<std::string>>>(inv.args, "zmenene");
          if (!changed) return std::unexpected(changed.error());
          // A configured sync runs once after the save; its outcome shows only in sync_status.
          return value_answer(save_front_end_profile(store, *p, *changed, run_profile_sync));
        }));
}

}  // namespace tarvion::app
