// The bell of the companion platform: kabrix_notifikacie, the whole current list with
// `nova` decided by this device (companion/new_notifications).
#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "companion/new_notifications.hpp"

namespace tarvion::app {

void register_kabrix_notification_commands(CommandTable& t) {
  t.add("kabrix_notifikacie", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(fetch_kabrix_notifications(store));
  }));
}

}  // namespace tarvion::app
