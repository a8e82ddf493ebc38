// What the settings profile needs of the encrypted settings sync: the device's sync
// configuration (device setting "sync"), the one exchange that set_profile triggers, and
// the lock that keeps exchanges apart. The exchange itself is built by the sync;
// set_profile takes it as a SyncRunner.
//
// Lock order: SyncLock, then ProfileLock (profile_store.hpp), then the store's lock.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/core_error.hpp"
#include "base/json_read.hpp"
#include "base/json_write.hpp"
#include "store/store.hpp"

namespace tarvion {

struct SyncConfig {
  std::string url;
  std::string email;
  std::string device;
  std::string last_sync;
  std::string last_result;
  // The last exchange failed (last_result then says why): what the settings show as an error.
  bool last_failed = false;
};

// The configuration; none when the setting is absent, empty or not a readable
// SyncConfig (sync is off); an error only when the setting cannot be read.
Result<std::optional<SyncConfig>> load_sync_config(const Store& store);

// The stored form: the compact object of the six members in declaration order.
std::string sync_config_to_json(const SyncConfig& config);

// One exchange with the sync server; answers its status text. It records its own outcome
// in the configuration.
using SyncRunner = std::function<Result<std::string>(const Store&, SyncConfig)>;

// Held for a whole exchange and by everything that writes the setting "sync" or saves
// the front end's copy of the document, so that two exchanges never interleave (each
// would otherwise record a different device id, or upload over the other's copy) and a
// switched-off sync is not switched on again by an exchange that was still running.
// Not recursive.
class SyncLock {
 public:
  SyncLock();
  ~SyncLock();
  SyncLock(const SyncLock&) = delete;
  SyncLock& operator=(const SyncLock&) = delete;
};

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::SyncConfig> {
  using S = tarvion::SyncConfig;
  static constexpr std::string_view name = "SyncConfig";
  static constexpr auto members = std::tuple{req("url", &S::url), req("email", &S::email), opt("device", &S::device),
                                             opt("last_sync", &S::last_sync), opt("last_result", &S::last_result),
                                             opt("last_failed", &S::last_failed)};
};
