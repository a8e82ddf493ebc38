// The outbox (table `outbox`): messages scheduled for later, kept as the composer's
// JSON text, which the store never reads. Ids come from AUTOINCREMENT and are never
// given out twice. A successful send removes the row; the send attempt's rules (due
// time, attempt limit) belong to the scheduler, not to the store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "store/db.hpp"
#include "store/store.hpp"

namespace tarvion {

struct OutboxItem {
  int64_t id = 0;
  std::string account_id;
  std::string message;  // JSON text of the outgoing message, as stored
  std::optional<std::string> sent_folder;  // nothing: the sender finds the sent folder
  std::string send_at;  // RFC 3339, +00:00; queue order is its text order
  std::string status;   // "caka" before the first attempt, "chyba" after a failed one
  std::string error;    // the last failure's text
  int64_t pokusy = 0;   // failed attempts so far
  std::string created_at;  // YYYY-MM-DD HH:MM:SS UTC, from the column default

  bool operator==(const OutboxItem&) const = default;
};

// The 9 columns in table order; only sent_folder may be NULL.
Result<OutboxItem> outbox_item_from_row(const db::Statement& st);

// Returns the new id.
Result<int64_t> outbox_insert(const Store& store, std::string_view account_id, std::string_view message,
                              const std::optional<std::string>& sent_folder, std::string_view send_at);
// Every row, in send_at order.
Result<std::vector<OutboxItem>> outbox_rows(const Store& store);
Result<std::optional<OutboxItem>> outbox_find(const Store& store, int64_t id);
// One failed attempt: sets status, error and the next send time, counts the attempt.
Status outbox_mark_failed(const Store& store, int64_t id, std::string_view status, std::string_view error,
                          std::string_view send_at);
// A missing id is no error.
Status outbox_delete(const Store& store, int64_t id);

}  // namespace tarvion
