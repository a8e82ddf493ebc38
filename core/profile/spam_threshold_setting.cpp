/*
 * Lets SQLite extract the one number from the stored document, so no Profile is built for it.
 */
#include "profile/spam_threshold_setting.hpp"

#include <sqlite3.h>

#include "profile/profile.hpp"

namespace tarvion {

Result<int64_t> stored_spam_threshold(const Store& store) {
  auto lock = store.read();
  auto st = lock->prepare("SELECT json_extract(json, '$.spam.prah') FROM profile WHERE id = 1");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row || st->is_null(0)) return static_cast<int64_t>(default_profile().spam.prah);
  if (sqlite3_column_type(st->raw(), 0) != SQLITE_INTEGER)
    return fail(filled_error(CoreErrorKind::Other, ErrorId::SettingsDamaged, {"spam.prah"}));
  // Answered as stored: the range from 2 to 20 that spam_threshold applies is not applied here.
  return st->int64(0);
}

}  // namespace tarvion
