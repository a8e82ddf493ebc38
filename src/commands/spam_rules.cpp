// The on-demand spam pass and mail rules over every account's cached inbox.
#include "app.hpp"
#include "commands/commands.hpp"
#include "guard/rules.hpp"
#include "guard/spam_pass.hpp"

namespace tarvion::app {

void register_spam_rules_commands(CommandTable& t) {
  t.add("spam_uplatnit_teraz", Run::Async, [](Invocation& inv) -> Answer {
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    return answer_from_text(::tarvion::spam_uplatnit_teraz(*store));
  });
  t.add("rules_apply_now", Run::Async, [](Invocation& inv) -> Answer {
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    return answer_from_text(::tarvion::rules_apply_now(*store));
  });
}

}  // namespace tarvion::app
