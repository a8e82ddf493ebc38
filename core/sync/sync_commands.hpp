// The settings sync as the user drives it: one recorded synchronisation
// (run_profile_sync) and the five commands of the front end. Each command answers JSON
// text or the error text that the front end shows unchanged.
//
// The configuration lives in the device setting "sync" (profile/profile_sync.hpp); the
// master password only in the vault under "sync:" + the e-mail, never in the setting, an
// answer, a log line or an error text. Everything that runs an exchange or writes the
// setting holds the SyncLock.
#pragma once

#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "base/json_read.hpp"
#include "profile/profile_commands.hpp"
#include "profile/profile_sync.hpp"
#include "store/store.hpp"

namespace tarvion {

// The version this device reports in the document's device list.
inline constexpr std::string_view kSyncAppVersion = "0.20.7";

inline constexpr std::string_view kSyncNeedEmail = "zadaj e-mail, pod ktorým sa profil ukladá";
inline constexpr std::string_view kSyncShortPassword = "hlavné heslo má mať aspoň 8 znakov";
inline constexpr std::string_view kSyncOff = "synchronizácia nie je zapnutá";
inline constexpr std::string_view kSyncNoPasswordDelete =
    "chýba hlavné heslo v trezore — zapni synchronizáciu znova a potom profil zmaž";

// The built-in sync server, a setting of the build (TARVION_DEFAULT_SYNC_URL).
std::string_view default_sync_url();

// One synchronisation, its time and outcome recorded in the setting "sync"
// ("stiahnuté zo servera", "odoslané na server", "rovnaké" or "chyba: " + the error).
// Answers the status text or the synchronisation's error; takes the SyncLock. A
// configuration that is no longer the stored one (switched off or set up anew since the
// caller read it) runs nothing and answers kSyncOff.
Result<std::string> run_profile_sync(const Store& store, SyncConfig config);

// Removes the vault key "sync:" + the trimmed, lower-cased e-mail.
Status forget_sync_password(std::string_view email);

CommandAnswer sync_status(const Store& store);
// Arguments "email", "password", "url" (text or null), "device" (text or null).
CommandAnswer sync_setup(const Store& store, const json::Value& args);
CommandAnswer sync_now(const Store& store);
CommandAnswer sync_off(const Store& store);
CommandAnswer sync_delete(const Store& store);

}  // namespace tarvion
