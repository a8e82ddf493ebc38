// What the settings profile needs of the encrypted settings sync: the device's sync
// configuration (device setting "sync") and the one exchange that set_profile triggers.
// The exchange itself is built by the sync; set_profile takes it as a SyncRunner.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/core_error.hpp"
#include "base/json_read.hpp"
#include "store/store.hpp"

namespace tarvion {

struct SyncConfig {
  std::string url;
  std::string email;
  std::string device;
  std::string last_sync;
  std::string last_result;
};

// The configuration; none when the setting is absent, empty or not a readable
// SyncConfig (sync is off); an error only when the setting cannot be read.
Result<std::optional<SyncConfig>> load_sync_config(const Store& store);

// One exchange with the sync server; answers its status text. It records its own outcome
// in the configuration.
using SyncRunner = std::function<Result<std::string>(const Store&, SyncConfig)>;

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::SyncConfig> {
  using S = tarvion::SyncConfig;
  static constexpr std::string_view name = "SyncConfig";
  static constexpr auto members = std::tuple{req("url", &S::url), req("email", &S::email), opt("device", &S::device),
                                             opt("last_sync", &S::last_sync), opt("last_result", &S::last_result)};
};
