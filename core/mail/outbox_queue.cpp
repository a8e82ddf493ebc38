/*
 * Turns the user's actions on the outbox into store calls and send attempts. Queueing stores the
 * message as JSON beside a normalized time, and the functions that hand a message back parse that
 * JSON again. Removing an entry takes the entry's claim here, while sending or keeping one goes
 * through outbox_send, which claims it itself; plain reads take no claim.
 */
#include "mail/outbox_queue.hpp"

#include "base/time_parse.hpp"
#include "mail/imap_client_append.hpp"
#include "mail/outgoing_json.hpp"
#include "mail/smtp_client.hpp"
#include "store/accounts.hpp"
#include "store/store_outbox.hpp"

namespace tarvion {

Result<int64_t> send_later(const Store& store, std::string_view account_id, const Outgoing& message,
                           const std::optional<std::string>& sent_folder, std::string_view send_at) {
  auto account = account_get(store, account_id);
  if (!account) return fail(account.error());
  if (!*account) return fail(account_missing_error());
  auto when = normalized_time_text(send_at);
  if (!when) return fail(kinded_error(CoreErrorKind::Other, ErrorId::BadTime, when.error()));
  return outbox_insert(store, account_id, serialize_outgoing(message), sent_folder, *when);
}

Result<std::vector<OutboxListRow>> outbox_list(const Store& store) {
  auto rows = outbox_rows(store);
  if (!rows) return fail(rows.error());
  std::vector<OutboxListRow> out;
  out.reserve(rows->size());
  // Not const, so that the strings can be moved out; the message itself stays in place because it
  // is parsed below.
  for (OutboxItem& r : *rows) {
    OutboxListRow row{r.id, std::move(r.account_id), {}, {}, std::move(r.send_at), std::move(r.status),
                      std::move(r.error), r.pokusy};
    if (auto m = outgoing_from_json(r.message)) {
      row.to = std::move(m->to);
      row.subject = std::move(m->subject);
    }
    out.push_back(std::move(row));
  }
  return out;
}

CoreError outbox_entry_missing() { return filled_error(CoreErrorKind::Other, ErrorId::OutboxEntryMissing); }

Result<std::optional<Outgoing>> outbox_cancel(const Store& store, int64_t id) {
  // Held until the function returns, so no attempt can start between the lookup and the delete.
  // With Wait, a claim that is not held has its problem set.
  OutboxEntryClaim hold(store, id, OutboxClaim::Wait);
  if (!hold.held()) return fail(*hold.problem());
  auto entry = outbox_find(store, id);
  if (!entry) return fail(entry.error());
  // No entry (an unknown id, or a message that left while its attempt was waited for):
  // said as such, so that nothing is reported as cancelled.
  if (!*entry) return fail(outbox_entry_missing());
  // Deleted before the message is parsed: if the delete fails, the message is not handed back
  // while its entry is still queued.
  if (auto removed = outbox_delete(store, id); !removed) return fail(removed.error());
  auto m = outgoing_from_json((*entry)->message);
  if (!m) return std::optional<Outgoing>();
  return std::optional<Outgoing>(std::move(*m));
}

Result<std::optional<Outgoing>> outbox_message(const Store& store, int64_t id) {
  auto entry = outbox_find(store, id);
  if (!entry) return fail(entry.error());
  if (!*entry) return fail(outbox_entry_missing());
  auto m = outgoing_from_json((*entry)->message);
  if (!m) return std::optional<Outgoing>();
  return std::optional<Outgoing>(std::move(*m));
}

Result<SendOutcome> outbox_send_now(const Store& store, int64_t id, const OutboxSendServices& services) {
  // Makes an unknown id an error, which the attempt would only report as Gone. An entry that
  // leaves after this lookup, while the claim is waited for, does come back as Gone and is
  // answered below like Sent without a notice.
  auto entry = outbox_find(store, id);
  if (!entry) return fail(entry.error());
  if (!*entry) return fail(outbox_entry_missing());
  auto sent = send_outbox_entry(store, id, services, OutboxClaim::Wait);
  if (!sent) return fail(sent.error());
  if (sent->outcome == OutboxOutcome::MaybeSent) return SendOutcome{std::nullopt, std::move(sent->note)};
  return SendOutcome{std::move(sent->notice), std::nullopt};
}

Result<SendOutcome> outbox_keep_sent(const Store& store, int64_t id, const OutboxSendServices& services) {
  auto kept = keep_as_sent(store, id, services);
  if (!kept) return fail(kept.error());
  return SendOutcome{std::move(kept->notice), std::nullopt};
}

OutboxSendServices real_outbox_services() {
  OutboxSendServices s;
  s.send = SendServices{account_secret, {find_sent_folder, imap_append_sent, imap_folder_holds}};
  return s;
}

}  // namespace tarvion
