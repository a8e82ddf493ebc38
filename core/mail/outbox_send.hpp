// One attempt at one outbox entry, and the record that sending at once leaves there.
//
// Every message is written to the outbox before its first byte goes out: "odosiela sa"
// with its Message-ID and the bytes to send. What the server answers decides the row:
//
//   answer                                         row afterwards
//   250 to the end of the message                  "odoslané", then the sent copy; the row
//                                                  goes once the copy is stored, else it
//                                                  keeps the copy's error and only the copy
//                                                  is tried again (after looking for it)
//   4xx, or the connection failed before DATA      "chyba", counted, due again 300 s later
//   5xx                                            "odmietnutá", counted, never tried again
//                                                  on its own: the server gave its reason
//   none after the end of the message              "možno odoslaná": the user decides
//
// A row found "odosiela sa" that no attempt of this process holds was left by a process
// that ended mid-send. It is never sent again on its own: its Message-ID is looked for
// in the sent folder (where the provider's own copy would be too); found, the message
// went and the row goes; else it becomes "možno odoslaná".
//
// An entry is claimed for the process before anything is done with it, and its row is
// read again under the claim: the scheduler's pass and "send now" may reach the same
// entry at the same moment, and the mail must leave once. A message that was delivered
// but whose state could not be written (a full disk) is still reported delivered, with a
// notice of what could not be stored, and remembered as delivered for the life of the
// process: it is never handed to the server again, only its copy and row finished. After a
// restart the row says what the store last took: "odoslané" finishes the copy, "odosiela
// sa" is looked for in the sent folder; neither sends again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
  Sent,       // delivered (now or before), its copy stored or its failure kept; or found sent
  Gone,       // nothing to send: the row is no longer there
  Busy,       // Skip only: another attempt holds the entry
  MaybeSent,  // nobody knows whether it went: "možno odoslaná", `note` says why
};

// What one attempt did; `notice` only with Sent, when the message left but something of
// it could not be stored: its copy in the sent folder, or its own state in the store.
struct OutboxAttempt {
  OutboxOutcome outcome = OutboxOutcome::Gone;
  std::optional<std::string> notice;
  std::optional<std::string> note;
};

// The process's hold on one entry, for as long as the object lives: in this process's
// memory (an attempt of its own is waited for) and in the entry's row (another process's
// attempt is not taken over). Taking an entry back (cancel) holds it too, so that it
// never answers a message for editing while that message is on its way to the server.
class OutboxEntryClaim {
 public:
  OutboxEntryClaim(const Store& store, int64_t id, OutboxClaim how);
  ~OutboxEntryClaim();
  OutboxEntryClaim(const OutboxEntryClaim&) = delete;
  OutboxEntryClaim& operator=(const OutboxEntryClaim&) = delete;
  // Runs `insert`, which answers a new row's id, and holds that row from the moment it
  // exists, so that no pass finds it unheld.
  // `insert` is given the holder to write into the row.
  static Result<std::unique_ptr<OutboxEntryClaim>> hold_new(
      const Store& store, const std::function<Result<int64_t>(std::string_view holder)>& insert);
  // false for Skip when another attempt of this process holds the entry, and whenever
  // problem() says why.
  bool held() const { return held_; }
  // Not held because another process holds the row (Other "správu práve odosiela iný
  // spustený Tarvion"), or the store's error writing the hold.
  const std::optional<CoreError>& problem() const { return problem_; }
  // The database file and the row id.
  const std::pair<std::string, int64_t>& key() const { return key_; }

 private:
  OutboxEntryClaim() = default;
  Store store_;
  std::pair<std::string, int64_t> key_;
  bool held_ = false;
  std::optional<CoreError> problem_;
};

// Failures, each also written into the row as a counted attempt ("chyba", error text,
// pokusy + 1, send_at now + 300 s) unless said otherwise: Other "účet už v Tarvione nie je"; Other
// with the JSON reader's message for an unreadable stored message; the delivery's error
// ("odmietnutá" for a 5xx, send_at kept). A store error reading the account or the row is
// returned with the row unchanged; a failing update of the row replaces the error with
// its own. A "možno odoslaná" entry is sent again only through this call: the user's
// "send anyway". Every attempt at an entry sends the bytes of its first one, Message-ID
// and Date included.
Result<OutboxAttempt> send_outbox_entry(const Store& store, int64_t id, const OutboxSendServices& services,
                                        OutboxClaim claim = OutboxClaim::Wait);

// Sending at once, recorded as above; the row is removed again when nothing went (the
// delivery's error is the answer, the composer still holds the message). A refused
// message whose row cannot be removed keeps "odmietnutá" there instead, written at the
// next attempt at the entry when the store takes no change now.
Result<OutboxAttempt> send_recorded(const Store& store, const Account& account, const Outgoing& message,
                                    const std::optional<std::string>& sent_folder, const OutboxSendServices& services);

// The user's word that a "možno odoslaná" message did arrive: it is kept as sent, its copy
// filed (unless the sent folder holds it already) and the row removed. Other "správa nie
// je v stave „možno odoslaná“" for an entry in another state; "správa už vo fronte na odoslanie nie je".
Result<OutboxAttempt> keep_as_sent(const Store& store, int64_t id, const OutboxSendServices& services);

}  // namespace tarvion
