#include "commands/outbox.hpp"

#include <tuple>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "commands/odoslanie.hpp"
#include "base/json_write.hpp"
#include "base/time_parse.hpp"
#include "mail/imap_client_append.hpp"
#include "mail/outgoing_json.hpp"
#include "mail/smtp_client.hpp"
#include "store/accounts.hpp"
#include "store/store_outbox.hpp"

namespace tarvion::json {

template <>
struct Record<app::OutboxListRow> {
  using R = app::OutboxListRow;
  static constexpr std::string_view name = "OutboxListRow";
  static constexpr auto members =
      std::tuple{req("id", &R::id),           req("account_id", &R::account_id), req("to", &R::to),
                 req("subject", &R::subject), req("send_at", &R::send_at),       req("status", &R::status),
                 req("error", &R::error),     req("pokusy", &R::pokusy)};
};

}  // namespace tarvion::json

namespace tarvion::app {

Result<int64_t> send_later(const Store& store, std::string_view account_id, const Outgoing& message,
                           const std::optional<std::string>& sent_folder, std::string_view send_at) {
  auto account = account_get(store, account_id);
  if (!account) return fail(account.error());
  if (!*account) return fail(account_missing_error());
  auto when = normalized_time_text(send_at);
  if (!when) return fail(other_error("čas: " + when.error()));
  return outbox_insert(store, account_id, serialize_outgoing(message), sent_folder, *when);
}

Result<std::vector<OutboxListRow>> outbox_list(const Store& store) {
  auto rows = outbox_rows(store);
  if (!rows) return fail(rows.error());
  std::vector<OutboxListRow> out;
  out.reserve(rows->size());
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

CoreError outbox_entry_missing() { return other_error("správa vo fronte nie je"); }

Result<std::optional<Outgoing>> outbox_cancel(const Store& store, int64_t id) {
  OutboxEntryClaim hold(store, id, OutboxClaim::Wait);
  auto entry = outbox_find(store, id);
  if (!entry) return fail(entry.error());
  // No entry (an unknown id, or a message that left while its attempt was waited for):
  // said as such, so that nothing is reported as cancelled.
  if (!*entry) return fail(outbox_entry_missing());
  if (auto removed = outbox_delete(store, id); !removed) return fail(removed.error());
  auto m = outgoing_from_json((*entry)->message);
  if (!m) return std::optional<Outgoing>();
  return std::optional<Outgoing>(std::move(*m));
}

Result<SendOutcome> outbox_send_now(const Store& store, int64_t id, const OutboxSendServices& services) {
  auto entry = outbox_find(store, id);
  if (!entry) return fail(entry.error());
  if (!*entry) return fail(outbox_entry_missing());
  auto sent = send_outbox_entry(store, id, services, OutboxClaim::Wait);
  if (!sent) return fail(sent.error());
  if (sent->outcome == OutboxOutcome::MaybeSent) return SendOutcome{std::nullopt, std::move(sent->note)};
  return SendOutcome{std::move(sent->copy_error), std::nullopt};
}

Result<SendOutcome> outbox_keep_sent(const Store& store, int64_t id, const OutboxSendServices& services) {
  auto kept = keep_as_sent(store, id, services);
  if (!kept) return fail(kept.error());
  return SendOutcome{std::move(kept->copy_error), std::nullopt};
}

OutboxSendServices real_outbox_services() {
  OutboxSendServices s;
  s.send = SendServices{account_secret, {find_sent_folder, imap_append_sent, imap_folder_holds}};
  return s;
}

void register_outbox_commands(CommandTable& t) {
  t.add("send_later", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("accountId");
    if (!id) return std::unexpected(id.error());
    auto message = inv.args.required<Outgoing>("message");
    if (!message) return std::unexpected(message.error());
    auto folder = inv.args.optional<std::string>("sentFolder");
    if (!folder) return std::unexpected(folder.error());
    auto at = inv.args.required<std::string>("sendAt");
    if (!at) return std::unexpected(at.error());
    auto entry = send_later(store, *id, *message, *folder, *at);
    if (!entry) return failed(entry.error());
    return Json(*entry);
  }));
  t.add("outbox_list", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(outbox_list(store));
  }));
  t.add("outbox_cancel", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    auto message = outbox_cancel(store, *id);
    if (!message) return failed(message.error());
    if (!*message) return Json(nullptr);
    return json::Value::parse(serialize_outgoing(**message));
  }));
  t.add("outbox_send_now", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    auto sent = outbox_send_now(store, *id, real_outbox_services());
    if (!sent) return failed(sent.error());
    return sent_answer(*sent);
  }));
  t.add("outbox_keep_sent", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    auto kept = outbox_keep_sent(store, *id, real_outbox_services());
    if (!kept) return failed(kept.error());
    return sent_answer(*kept);
  }));
}

}  // namespace tarvion::app
