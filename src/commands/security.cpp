// The security overview of every server the program talks to, and the word on a link of
// received mail before it opens.
#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "base/json_write.hpp"
#include "analysis/lookalike.hpp"
#include "guard/security_overview.hpp"

namespace tarvion::app {

void register_security_commands(CommandTable& t) {
  t.add("zabezpecenie_prehlad", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    return value_answer(::tarvion::zabezpecenie_prehlad(store, {inv.app.config.sync_server, inv.app.config.update_host}));
  }));
  // Only look-ups in ICU's and the suffix list's tables: answered at once.
  t.add("posud_odkazu", Run::Sync, [](Invocation& inv) -> Answer {
    auto host = inv.args.required<std::string>("host");
    if (!host) return std::unexpected(host.error());
    auto claimed = inv.args.optional<std::string>("tvrdi");
    if (!claimed) return std::unexpected(claimed.error());
    const LinkHostVerdict v = link_host_verdict(*host, claimed->value_or(""));
    return Json{{"podozrive", v.podozrive}, {"unicode", v.unicode}, {"ina_stranka", v.ina_stranka}};
  });
}

}  // namespace tarvion::app
