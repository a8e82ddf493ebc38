// The outbox as the user works it: queue a composed message for a later time, list the
// queue, take an entry back (its message handed back for editing), send one entry at once
// or keep a "možno odoslaná" one as sent.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/json_read.hpp"
#include "mail/outbox_send.hpp"
#include "mail/outgoing.hpp"
#include "store/store.hpp"

namespace tarvion {

// One row of outbox_list; to and subject empty when the stored message cannot be read.
struct OutboxListRow {
  int64_t id = 0;
  std::string account_id;
  std::vector<std::string> to;
  std::string subject;
  std::string send_at;
  std::string status;
  std::string error;
  int64_t pokusy = 0;
};

// The new entry's id. "účet už v Tarvione nie je" before the time is looked at; "čas: …" for a
// time that does not read; the time stored in the program's time form.
Result<int64_t> send_later(const Store& store, std::string_view account_id, const Outgoing& message,
                           const std::optional<std::string>& sent_folder, std::string_view send_at);
Result<std::vector<OutboxListRow>> outbox_list(const Store& store);
// The entry's message, none when its message does not read; the entry is gone either way.
// An attempt in flight is waited for. No entry (an unknown id, or a message that left
// meanwhile): Other "správa už vo fronte na odoslanie nie je", and nothing is removed.
Result<std::optional<Outgoing>> outbox_cancel(const Store& store, int64_t id);
// The entry's message for editing, the entry left as it is (planned, at its time); none
// when its message does not read. Other "správa už vo fronte na odoslanie nie je" for an unknown id.
Result<std::optional<Outgoing>> outbox_message(const Store& store, int64_t id);
// Other "správa už vo fronte na odoslanie nie je" for an unknown id; a message already on its way (the
// scheduler's attempt) is waited for and not sent twice. A copy that could not be stored
// is said in the outcome, as for a message sent at once. By state: "odoslané" stores only
// the copy, "odosiela sa" left by an ended process is looked for in the sent folder and
// never sent blindly, "možno odoslaná" is sent again (the user's "send anyway").
Result<SendOutcome> outbox_send_now(const Store& store, int64_t id, const OutboxSendServices& services);
// The user's word that a "možno odoslaná" message arrived: kept as sent, with its copy.
Result<SendOutcome> outbox_keep_sent(const Store& store, int64_t id, const OutboxSendServices& services);

// The program's senders: the vault or the Google token, the IMAP sent copy.
OutboxSendServices real_outbox_services();

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::OutboxListRow> {
  using R = tarvion::OutboxListRow;
  static constexpr std::string_view name = "OutboxListRow";
  static constexpr auto members =
      std::tuple{req("id", &R::id),           req("account_id", &R::account_id), req("to", &R::to),
                 req("subject", &R::subject), req("send_at", &R::send_at),       req("status", &R::status),
                 req("error", &R::error),     req("pokusy", &R::pokusy)};
};
