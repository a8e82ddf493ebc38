// One attempt at one outbox entry: deliver the stored message over SMTP, file the copy
// in the sent folder by the rule of sending at once, and remove the row; a failed attempt
// stays in the outbox marked "chyba", counted, and due again 300 s later.
//
// An entry is claimed for the process before anything is done with it, and its row is
// read again under the claim: the scheduler's pass and "send now" may reach the same
// entry at the same moment, and the mail must leave once. A message that was delivered
// but whose row could not be deleted is remembered as delivered for the life of the
// process: it is never handed to the server again, only its row deletion retried.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/core_error.hpp"
#include "base/time_util.hpp"
#include "mail/send_message.hpp"
#include "store/store.hpp"
#include "store/store_outbox.hpp"

namespace tarvion {

inline constexpr int64_t kOutboxRetrySeconds = 300;

struct OutboxSendServices {
  SendServices send;                         // the secret and the sent copy
  std::function<UtcTime()> now = utc_now;    // the time of a failure
};

// Wait: a "send now" waits for an attempt in flight to end, then works on the row as
// that attempt left it. Skip: the scheduler passes an entry that is in flight.
enum class OutboxClaim { Wait, Skip };

enum class OutboxOutcome {
  Sent,  // delivered now, the row removed
  Gone,  // nothing to send: the row is no longer there, or its message already left
  Busy,  // Skip only: another attempt holds the entry
};

// What one attempt did; `copy_error` only with Sent, when the message left but its copy
// could not be stored in the sent folder.
struct OutboxAttempt {
  OutboxOutcome outcome = OutboxOutcome::Gone;
  std::optional<std::string> copy_error;
};

// The process's hold on one entry, for as long as the object lives. Taking an entry back
// (cancel) holds it too, so that it never answers a message for editing while that
// message is on its way to the server.
class OutboxEntryClaim {
 public:
  OutboxEntryClaim(const Store& store, int64_t id, OutboxClaim how);
  ~OutboxEntryClaim();
  OutboxEntryClaim(const OutboxEntryClaim&) = delete;
  OutboxEntryClaim& operator=(const OutboxEntryClaim&) = delete;
  // false only for Skip when another attempt holds the entry.
  bool held() const { return held_; }
  // The database file and the row id.
  const std::pair<std::string, int64_t>& key() const { return key_; }

 private:
  std::pair<std::string, int64_t> key_;
  bool held_ = false;
};

// Failures, each also written into the row as a counted attempt ("chyba", error text,
// pokusy + 1, send_at now + 300 s) unless said otherwise: Other "účet neexistuje"; Other
// with the JSON reader's message for an unreadable stored message; the delivery's error.
// A store error reading the account or the row is returned with the row unchanged; a
// failing update of the row replaces the error with its own.
Result<OutboxAttempt> send_outbox_entry(const Store& store, int64_t id, const OutboxSendServices& services,
                                        OutboxClaim claim = OutboxClaim::Wait);

}  // namespace tarvion
