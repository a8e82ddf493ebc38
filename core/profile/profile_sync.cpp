/*
 * Reads the sync configuration from the device settings, writes it as text, and holds the
 * process-wide mutex behind SyncLock.
 */
#include "profile/profile_sync.hpp"

#include <mutex>

#include "store/device_settings.hpp"

namespace tarvion {

namespace {

std::mutex& sync_mutex() {
  // A function-local static is built once, on first use, even when two threads arrive together.
  static std::mutex m;
  return m;
}

}  // namespace

SyncLock::SyncLock() { sync_mutex().lock(); }
SyncLock::~SyncLock() { sync_mutex().unlock(); }

std::string sync_config_to_json(const SyncConfig& config) { return json::to_text(config); }

Result<std::optional<SyncConfig>> load_sync_config(const Store& store) {
  auto text = device_setting_get(store, "sync");
  if (!text) return fail(text.error());
  if (!*text) return std::optional<SyncConfig>();
  auto cfg = json::from_text<SyncConfig>(**text);
  if (!cfg) return std::optional<SyncConfig>();
  return std::optional<SyncConfig>(std::move(*cfg));
}

}  // namespace tarvion
