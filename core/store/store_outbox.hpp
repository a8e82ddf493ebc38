// The outbox (table `outbox`): messages scheduled for later, kept as the composer's
// JSON text, which the store never reads. Ids come from AUTOINCREMENT and are never
// given out twice. A successful send removes the row; the send attempt's rules (due
// time, attempt limit) belong to the scheduler, not to the store.
//
// A message on its way to the server is written here first, so that a process killed
// mid-send leaves a trace: before the connection opens the row holds "odosiela sa" with
// the message's Message-ID and the very bytes that go out (`bajty`); the server's
// acceptance turns it into "odoslané" until the sent copy is stored, and the row goes.
// A send whose outcome nobody knows is "možno odoslaná" and waits for the user; a
// server's final refusal is "odmietnutá" and is not tried again on its own. Both columns
// came later: an older store gains them empty.
//
// An attempt holds its row by writing its process into `drzitel` (empty: nobody holds
// it), so that the hold reaches every process on the file, not only the one that took it.
// Only one process runs on a data directory; a hold left by one that ended is let go when
// the next one starts.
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
  std::string message_id;  // of the bytes last handed to the server; empty before that

  bool operator==(const OutboxItem&) const = default;
};

// The states of a row (`status`).
inline constexpr std::string_view kOutboxWaiting = "caka";
inline constexpr std::string_view kOutboxFailed = "chyba";           // temporary: tried again later
inline constexpr std::string_view kOutboxSending = "odosiela sa";    // bytes on their way
inline constexpr std::string_view kOutboxSent = "odoslané";          // accepted, the sent copy pending
inline constexpr std::string_view kOutboxMaybeSent = "možno odoslaná";  // outcome unknown: the user decides
inline constexpr std::string_view kOutboxRefused = "odmietnutá";     // refused for good by the server

// The 10 columns in table order (message_id last); only sent_folder may be NULL.
Result<OutboxItem> outbox_item_from_row(const db::Statement& st);

// Returns the new id.
Result<int64_t> outbox_insert(const Store& store, std::string_view account_id, std::string_view message,
                              const std::optional<std::string>& sent_folder, std::string_view send_at);
// Every row, in send_at order.
Result<std::vector<OutboxItem>> outbox_rows(const Store& store);
Result<std::optional<OutboxItem>> outbox_find(const Store& store, int64_t id);
// A message handed to the server now (sending at once): the row is born "odosiela sa"
// with its Message-ID and bytes, due at send_at.
// The row is held by `holder` from its first moment.
Result<int64_t> outbox_insert_sending(const Store& store, std::string_view account_id, std::string_view message,
                                      const std::optional<std::string>& sent_folder, std::string_view send_at,
                                      std::string_view message_id, std::string_view bytes, std::string_view holder);
// Holds the row for `holder`: false when another holder has it. A missing row is held by
// nobody and answers true (the attempt then finds no row).
Result<bool> outbox_claim(const Store& store, int64_t id, std::string_view holder);
// Lets go of the row, when `holder` has it.
Status outbox_release(const Store& store, int64_t id, std::string_view holder);
// Lets go of every row: at a start, when no other process can hold any.
Status outbox_release_claims(const Store& store);
// "odosiela sa" with the Message-ID and the bytes about to go out.
Status outbox_mark_sending(const Store& store, int64_t id, std::string_view message_id, std::string_view bytes);
// A new state and its explanation; the attempt count and send time stay.
Status outbox_set_status(const Store& store, int64_t id, std::string_view status, std::string_view error);
// The sent copy could not be stored: its error, and when to try the copy again.
Status outbox_copy_failed(const Store& store, int64_t id, std::string_view error, std::string_view send_at);
// The bytes last handed to the server; nothing before the first attempt.
Result<std::optional<std::string>> outbox_bytes(const Store& store, int64_t id);
// One failed attempt: sets status, error and the next send time, counts the attempt.
Status outbox_mark_failed(const Store& store, int64_t id, std::string_view status, std::string_view error,
                          std::string_view send_at);
// A missing id is no error.
Status outbox_delete(const Store& store, int64_t id);

}  // namespace tarvion
