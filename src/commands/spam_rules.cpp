// The on-demand spam pass and mail rules over every account's cached inbox: each answers
// the number of messages it acted on.
#include "commands/commands.hpp"
#include "commands/store_command.hpp"
#include "guard/rules.hpp"
#include "guard/spam_pass.hpp"

namespace tarvion::app {

void register_spam_rules_commands(CommandTable& t) {
  t.add("spam_uplatnit_teraz", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
          return value_answer(::tarvion::spam_uplatnit_teraz(store));
        }));
  t.add("rules_apply_now", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
          return value_answer(::tarvion::rules_apply_now(store));
        }));
}

}  // namespace tarvion::app
