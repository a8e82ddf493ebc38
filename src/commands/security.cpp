// The security overview of every server the program talks to.
#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "base/json_write.hpp"
#include "guard/security_overview.hpp"

namespace tarvion::app {

void register_security_commands(CommandTable& t) {
  t.add("zabezpecenie_prehlad", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    return value_answer(::tarvion::zabezpecenie_prehlad(store, {inv.app.config.sync_server, inv.app.config.update_host}));
  }));
}

}  // namespace tarvion::app
