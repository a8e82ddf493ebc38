// The event that the new-mail pass of an INBOX sync (the spam pass, then the mail rules)
// changed rows the sync had already answered: the sync answers first and the pass follows,
// so a list that shows the answer takes these changes in without asking again.
#pragma once

#include <string_view>

#include "events.hpp"
#include "mail/new_mail_pass.hpp"

namespace tarvion::app {

class App;

inline constexpr std::string_view kEventInboxPassed = "tarvion://dorucene-po-kontrole";

// {"account_id": ID, "folder": "INBOX", "odstranene": [UID…], "zmenene": [MessageSummary…]}
Json pass_changes_payload(const PassChanges& changes);

// Emits kEventInboxPassed unless the pass changed nothing.
void tell_pass_changes(App& app, const PassChanges& changes);

}  // namespace tarvion::app
