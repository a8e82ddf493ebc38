// The settings sync as the user drives it: one recorded synchronisation
// (run_profile_sync), switching it on, running it now, switching it off and deleting the
// server's copy. Each answers a value (the status text, or nothing) or the CoreError
// whose text the front end shows unchanged.
//
// The configuration lives in the device setting "sync" (profile/profile_sync.hpp); the
// master password only in the vault under "sync:" + the e-mail, never in the setting, an
// answer, a log line or an error text. Everything that runs an exchange or writes the
// setting holds the SyncLock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "base/version.hpp"
#include "profile/profile_sync.hpp"
#include "store/store.hpp"

namespace tarvion {

// The version this device reports in the document's device list.
inline constexpr std::string_view kSyncAppVersion = kTarvionVersion;

inline constexpr std::string_view kSyncNeedEmail = error_kind_sentence(ErrorId::SyncNeedEmail);
inline constexpr std::string_view kSyncShortPassword = error_kind_sentence(ErrorId::SyncShortPassword);
inline constexpr std::string_view kSyncOff = error_kind_sentence(ErrorId::SyncOff);
inline constexpr std::string_view kSyncNoPasswordDelete = error_kind_sentence(ErrorId::SyncNoPasswordDelete);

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

// What the user types to switch the sync on: no url or a blank one is the built-in
// server; no device name is an empty one.
struct SyncSetup {
  std::string email;
  std::string password;
  std::optional<std::string> url;
  std::optional<std::string> device;
};

// Checks the e-mail (kSyncNeedEmail), the password (kSyncShortPassword, at least eight
// characters) and the address before anything is stored or sent; files the password in
// the vault, joins the copy the server holds and runs the first synchronisation, whose
// status text it answers. The password in `setup` is wiped.
Result<std::string> sync_setup(const Store& store, SyncSetup setup);
// One synchronisation of the stored configuration (kSyncOff when there is none).
Result<std::string> sync_now(const Store& store);
// The password leaves the vault and the setting is emptied; the server's copy stays for
// the other devices.
Status sync_off(const Store& store);
// The server's copy is removed (kSyncNoPasswordDelete without the password), then the
// password and the setting.
Status sync_delete(const Store& store);

}  // namespace tarvion
