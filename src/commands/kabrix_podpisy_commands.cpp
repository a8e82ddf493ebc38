// The signature import from the companion platform (companion/signature_import).
#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "companion/signature_import.hpp"

namespace tarvion::app {

void register_kabrix_signature_commands(CommandTable& t) {
  t.add("kabrix_import_podpisy", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(import_kabrix_signatures(store));
  }));
}

}  // namespace tarvion::app
