/*
 * Packs what an INBOX pass removed and changed into one JSON event and emits it on the app's bus;
 * the emit's status is dropped.
 */
#include "inbox_pass_event.hpp"

#include "app.hpp"

namespace tarvion::app {

Json pass_changes_payload(const PassChanges& changes) {
  return Json{{"account_id", changes.account_id},
              {"folder", "INBOX"},
              {"odstranene", changes.gone},
              {"zmenene", serialize_message_list(changes.changed)}};
}

void tell_pass_changes(App& app, const PassChanges& changes) {
  if (!changes.empty()) (void)app.events.emit(kEventInboxPassed, pass_changes_payload(changes));
}

}  // namespace tarvion::app
