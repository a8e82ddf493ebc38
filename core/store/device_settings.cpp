/*
 * Keeps one text per key in a table made on first use. A read tries the read connection and turns
 * to the writer only when its SELECT cannot be prepared; a write makes sure of the table, then
 * inserts or overwrites.
 */
#include "store/device_settings.hpp"

#include "store/db_row.hpp"

namespace tarvion {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS device_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)";
Result<std::optional<std::string>> read_setting(db::Statement& st, std::string_view key) {
  if (auto b = st.bind(1, key); !b) return fail(b.error());
  auto row = st.step();
  if (!row) return fail(row.error());
  // No row gives an empty optional, which callers can tell from a stored empty text.
  if (!*row) return std::optional<std::string>();
  db::RowReader r(st);
  std::optional<std::string> value = r.text(0);
  return r.finish(std::move(value));
}

constexpr const char* kSelect = "SELECT value FROM device_settings WHERE key = ?1";

}  // namespace

Result<std::optional<std::string>> device_setting_get(const Store& store, std::string_view key) {
  {
    // The block ends `rd` before the writer lock is taken, so the two are not held together.
    auto rd = store.read();
    // A file without the table yet (no setting written so far) has the writer make it.
    if (auto st = rd->prepare(kSelect)) return read_setting(*st, key);
  }
  auto lk = store.lock();
  if (auto r = lk->exec_batch(kCreateTable); !r) return fail(r.error());
  auto st = lk->prepare(kSelect);
  if (!st) return fail(st.error());
  return read_setting(*st, key);
}

Status device_setting_set(const Store& store, std::string_view key, std::string_view value) {
  auto lk = store.lock();
  return device_setting_put(lk.conn(), key, value);
}

Status device_setting_put(db::Connection& c, std::string_view key, std::string_view value) {
  // Must come before the INSERT, which cannot be prepared without the table; once that exists,
  // this changes nothing.
  if (auto r = c.exec_batch(kCreateTable); !r) return r;
  return db::done(c.execute(
      "INSERT INTO device_settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value",
      key, value));
}

}  // namespace tarvion
