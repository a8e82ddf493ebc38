// The pairing commands: kabrix_sparovat, kabrix_odpojit, kabrix_pouzivam (the work is
// companion/pairing's) and kabrix_stav, the connection status.
#include <string>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "companion/pairing.hpp"

namespace tarvion::app {

// Connects the pairing commands to the companion calls, with the store as the one thing they
// share. Each lambda reads what arguments it has, returns the first error, and otherwise hands the
// call's result to value_answer; no pairing state is kept here.
void register_kabrix_pairing_commands(CommandTable& t) {
  t.add("kabrix_sparovat", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto url = inv.args.required<std::string>("url");
    if (!url) return std::unexpected(url.error());
    auto kod = inv.args.required<std::string>("kod");
    if (!kod) return std::unexpected(kod.error());
    // The last of three required texts: pair_with_kabrix runs only once all three have been read,
    // so a missing one ends the command before pairing starts.
    auto zariadenie = inv.args.required<std::string>("zariadenie");
    if (!zariadenie) return std::unexpected(zariadenie.error());
    return value_answer(pair_with_kabrix(store, *url, *kod, *zariadenie));
  }));
  t.add("kabrix_odpojit", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(unpair_kabrix(store));
  }));
  t.add("kabrix_pouzivam", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    // Required rather than optional, so a call without it is an error and is not taken as
    // switching off.
    auto zapnut = inv.args.required<bool>("zapnut");
    if (!zapnut) return std::unexpected(zapnut.error());
    return value_answer(switch_kabrix_features(store, *zapnut));
  }));
  t.add("kabrix_stav", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(paired_identity(store));
  }));
}

}  // namespace tarvion::app
