// The settings sync's commands.
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "commands/store_command.hpp"
#include "sync/sync_control.hpp"

namespace tarvion::app {
namespace {

// Reads email, password, url and device in this order and stops at the first that fails, whose
// failure becomes the answer of sync_setup.
std::expected<SyncSetup, Failure> setup_args(const Args& args) {
  SyncSetup s;
  auto email = plain_arg<std::string>(args, "email");
  if (!email) return std::unexpected(email.error());
  auto password = plain_arg<std::string>(args, "password");
  if (!password) return std::unexpected(password.error());
  // url and device are read as optional types: the outer test is for a failed read, and an empty
  // value is carried into the setup as it is.
  auto url = plain_arg<std::optional<std::string>>(args, "url");
  if (!url) return std::unexpected(url.error());
  auto device = plain_arg<std::optional<std::string>>(args, "device");
  if (!device) return std::unexpected(device.error());
  // The values are matched by position, so the order here must follow the members of SyncSetup;
  // email and password are both strings, and swapping them would still compile.
  return SyncSetup{std::move(*email), std::move(*password), std::move(*url), std::move(*device)};
}

}  // namespace

void register_sync_commands(CommandTable& t) {
  // Reads only the device setting, off the main thread as every read of the store. null
  // while sync is off.
  t.add("sync_status", Run::Async,
        with_store([](Invocation&, const Store& store) -> Answer { return value_answer(load_sync_config(store)); }));
  t.add("sync_setup", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
          auto setup = setup_args(inv.args);
          // Leaving here keeps sync_setup from running on incomplete arguments.
          if (!setup) return std::unexpected(setup.error());
          return value_answer(sync_setup(store, std::move(*setup)));
        }));
  // This command and the two after it take no arguments and work on the store alone.
  t.add("sync_now", Run::Async,
        with_store([](Invocation&, const Store& store) -> Answer { return value_answer(sync_now(store)); }));
  t.add("sync_off", Run::Async,
        with_store([](Invocation&, const Store& store) -> Answer { return value_answer(sync_off(store)); }));
  t.add("sync_delete", Run::Async,
        with_store([](Invocation&, const Store& store) -> Answer { return value_answer(sync_delete(store)); }));
}

}  // namespace tarvion::app
