#include "profile/profile_store.hpp"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "store/bezdia.hpp"
#include "store/device_settings.hpp"
#include "base/json_write.hpp"
#include "base/time_util.hpp"

namespace tarvion {

namespace {

// Serialises the back end's load-change-save sequences of the one settings document.
std::mutex& profile_mutex() {
  static std::mutex m;
  return m;
}

// Beside the lock, as process-wide as the one document it counts the saves of.
std::atomic<uint64_t>& save_count() {
  static std::atomic<uint64_t> n{0};
  return n;
}

std::string_view column_type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "celé číslo";
    case SQLITE_FLOAT: return "desatinné číslo";
    case SQLITE_BLOB: return "binárne dáta";
    case SQLITE_NULL: return "NULL";
    default: return "text";
  }
}

CoreError damaged_error(const std::string& why) {
  return filled_error(CoreErrorKind::Other, ErrorId::SettingsDamaged, {why});
}

// The stored document, when there is one that does not read as a profile: kept aside
// before it is replaced, so that a save never destroys what a damage left.
std::optional<std::string> damaged_text(db::Connection& c) {
  auto st = c.prepare("SELECT json FROM profile WHERE id = 1");
  if (!st) return std::nullopt;
  auto row = st->step();
  if (!row || !*row) return std::nullopt;
  const char* bytes = reinterpret_cast<const char*>(sqlite3_column_blob(st->raw(), 0));
  std::string text(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(st->raw(), 0)));
  if (sqlite3_column_type(st->raw(), 0) == SQLITE_TEXT && !utf8_error(text) && profile_from_json(text)) return std::nullopt;
  return text;
}

Status store_text(const Store& store, const std::string& text) {
  auto lock = store.lock();
  if (auto damaged = damaged_text(lock.conn())) {
    // Beside the settings of this device, with the moment it was set aside.
    if (auto kept = device_setting_put(lock.conn(), "profile_poskodeny", *damaged); !kept) return kept;
    if (auto kept = device_setting_put(lock.conn(), "profile_poskodeny_cas", rfc3339_now()); !kept) return kept;
  }
  auto r = lock->execute(
      "INSERT INTO profile (id, json) VALUES (1, ?1) ON CONFLICT(id) DO UPDATE SET json=excluded.json", text);
  if (!r) return fail(r.error());
  save_count().fetch_add(1, std::memory_order_acq_rel);
  return {};
}

}  // namespace

uint64_t profile_saves() { return save_count().load(std::memory_order_acquire); }

ProfileLock::ProfileLock() { profile_mutex().lock(); }
ProfileLock::~ProfileLock() { profile_mutex().unlock(); }

Result<Profile> load_profile(const Store& store) {
  auto lock = store.read();
  auto st = lock->prepare("SELECT json FROM profile WHERE id = 1");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return default_profile();
  int type = sqlite3_column_type(st->raw(), 0);
  if (type != SQLITE_TEXT) {
    return fail(damaged_error("v stĺpci „json“ nie je text, ale " + std::string(column_type_name(type))));
  }
  std::string text = st->text(0);
  // Bytes that are not text are a damaged document like any other, set aside by the next save.
  if (auto bad = utf8_error(text)) return fail(damaged_error("text v stĺpci „json“ nie je platné UTF-8: " + *bad));
  auto p = profile_from_json(text);
  if (!p) return fail(damaged_error(json::error_text(p.error())));
  return std::move(*p);
}

Status save_profile(const Store& store, const Profile& p) {
  Profile copy = p;
  copy.updated_at = rfc3339_now();
  return save_profile_json(store, copy);
}

Status save_profile_json(const Store& store, const Profile& p) {
  std::string text;
  text.reserve(128);
  serialize_profile(p, text);
  return store_text(store, text);
}

Status update_profile(const Store& store, const std::function<Result<bool>(Profile&)>& change) {
  ProfileLock hold;
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  auto changed = change(*p);
  if (!changed) return fail(changed.error());
  if (!*changed) return {};
  return save_profile(store, *p);
}

}  // namespace tarvion
