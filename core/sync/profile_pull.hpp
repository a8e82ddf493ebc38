// One synchronisation of the settings document with the sync server.
//
//   1. this device's id (device setting "device_id", 16 hex digits, made once)
//   2. the master password from the vault, 3. the keys (derived once for both requests)
//   4. the local document, 5. GET the server's record (404: none)
//   6. compare the server's stamp with the local one, byte for byte:
//      newer   -> open the copy; refuse it unless its inner stamp is newer than the local
//                 one, or at a join as new as the server's (anti-rollback); store it, import accounts whose e-mail is new; when
//                 this device's entry changed, stamp, seal and PUT it (a failed PUT is
//                 dropped)                                                       -> Downloaded
//      older / none -> refresh this device's entry, store, seal and PUT           -> Uploaded
//      equal   -> refresh the entry; changed: stamp, seal, PUT -> Uploaded; else  -> Same
//
// The decision and every local write happen under the profile lock on a document loaded
// again under that lock, so a change saved locally while the GET was under way is never
// overwritten by the copy loaded before it. The caller holds the SyncLock.
#pragma once

#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "profile/profile_sync.hpp"
#include "store/store.hpp"

namespace tarvion {

enum class PullOutcome { Downloaded = 0, Uploaded = 1, Same = 2 };

// Compare: the stamps decide which copy wins. Join: the first synchronisation of a device
// that sets sync up; a copy on the server is downloaded whatever the stamps say (the
// device's own accounts go up with its entry), so a fresh device never replaces the
// settings the user's other devices already share.
enum class PullMode { Compare, Join };

inline constexpr std::string_view kSyncNoPassword = error_kind_sentence(ErrorId::SyncNoPassword);
inline constexpr std::string_view kSyncRollback = error_kind_sentence(ErrorId::SyncRollback);

// `version` is recorded as this device's app_version (the program's version, or empty for
// the probe of sync_setup).
// A download keeps the snoozes of this device that the downloaded copy lacks and that
// were recorded here after this device's last exchange the copy knows of (so never
// uploaded), and then uploads the copy with them.
Result<PullOutcome> profile_pull(const Store& store, const SyncConfig& config, std::string_view version,
                                 PullMode mode = PullMode::Compare);

// The device id, made from 8 random bytes and stored when missing or empty.
Result<std::string> sync_device_id(const Store& store);

}  // namespace tarvion
