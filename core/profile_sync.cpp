#include "tarvion/profile_sync.hpp"

namespace tarvion {

namespace {

// The one device setting the profile commands read. The device-settings store owns the
// table; this read uses its statements unchanged.
Result<std::optional<std::string>> device_setting_sync(const Store& store) {
  auto lock = store.lock();
  auto made = lock->exec_batch("CREATE TABLE IF NOT EXISTS device_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  if (!made) return fail(made.error());
  auto st = lock->prepare("SELECT value FROM device_settings WHERE key = ?1");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, "sync"); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(st->text(0));
}

}  // namespace

Result<std::optional<SyncConfig>> load_sync_config(const Store& store) {
  auto text = device_setting_sync(store);
  if (!text) return fail(text.error());
  if (!*text) return std::optional<SyncConfig>();
  auto cfg = json::from_text<SyncConfig>(**text);
  if (!cfg) return std::optional<SyncConfig>();
  return std::optional<SyncConfig>(std::move(*cfg));
}

}  // namespace tarvion
