// Snoozing: a message leaves its folder for the server folder "Odlozene", leaves the local
// cache, and gets a Snooze in the settings document; returning it (the scheduler when its
// time has come, or the user at once) marks it unread and starred, moves it back and
// removes the Snooze. The profile is changed by locked load-change-saves, never from a
// copy loaded before the server work, so a settings change saved while the server was
// busy stays.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "base/time_util.hpp"
#include "mail/mail_server.hpp"
#include "profile/profile.hpp"
#include "store/store.hpp"

namespace tarvion {

// Every leading and trailing "<" and ">" removed.
std::string_view strip_angle_brackets(std::string_view id);

// true: nothing is left to do (returned, or no Snooze of it); false: no account has this
// address. The account and the Snoozes are matched by snooze_account_key on both sides.
// The message is found in "Odlozene" by its Message-ID; every copy found goes back (two
// snoozed copies of one message, each to the folder it came from); when none is there
// only the Snoozes go. Errors of marking unread and starred are dropped; a search that
// could not be made or a failed move keeps the Snoozes for a later try.
Result<bool> return_snoozed(const Store& store, MailServer& server, std::string_view account,
                            std::string_view message_id);

// Snoozing one message; answers the profile as stored afterwards. Errors: Other
// "účet už v Tarvione nie je", "čas: …", "správa nie je v cache, obnov priečinok", "správa nemá
// Message-ID, nedá sa odložiť", or the failing operation's error. The Snooze is recorded
// before the move; after a failed move it is dropped only when the message is surely not
// in "Odlozene" (looked for there), and the cached row leaves only when it is there.
Result<Profile> snooze_message(const Store& store, MailServer& server, std::string_view account_id,
                               std::string_view folder, uint32_t uid, std::string_view until,
                               const std::function<UtcTime()>& now = utc_now);

// Returning a message at once: return_snoozed, then the profile. Other "odložená správa
// neexistuje" when no Snooze has this account and Message-ID; "účet už v Tarvione nie je" when no
// account has the address.
Result<Profile> wake_snoozed(const Store& store, MailServer& server, std::string_view account,
                             std::string_view message_id);

}  // namespace tarvion
