#include "profile/profile_sync.hpp"

#include "store/device_settings.hpp"

namespace tarvion {

Result<std::optional<SyncConfig>> load_sync_config(const Store& store) {
  auto text = device_setting_get(store, "sync");
  if (!text) return fail(text.error());
  if (!*text) return std::optional<SyncConfig>();
  auto cfg = json::from_text<SyncConfig>(**text);
  if (!cfg) return std::optional<SyncConfig>();
  return std::optional<SyncConfig>(std::move(*cfg));
}

}  // namespace tarvion
