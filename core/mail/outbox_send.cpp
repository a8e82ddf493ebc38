#include "mail/outbox_send.hpp"

#include <condition_variable>
#include <mutex>
#include <set>

#include "mail/outgoing_json.hpp"
#include "mail/smtp_client.hpp"
#include "store/accounts.hpp"

namespace tarvion {

namespace {

// The entries of this process that an attempt holds, and those whose message left but
// whose row could not be deleted.
struct Claims {
  std::mutex mutex;
  std::condition_variable released;
  std::set<int64_t> in_flight;
  std::set<int64_t> delivered;
};

Claims& claims() {
  static Claims c;
  return c;
}

bool was_delivered(int64_t id) {
  std::lock_guard lock(claims().mutex);
  return claims().delivered.contains(id);
}

void set_delivered(int64_t id, bool on) {
  std::lock_guard lock(claims().mutex);
  if (on)
    claims().delivered.insert(id);
  else
    claims().delivered.erase(id);
}

// The counted failure; the error of the update, when it fails, is the attempt's answer.
Result<OutboxOutcome> failed_attempt(const Store& store, int64_t id, const CoreError& error,
                                     const OutboxSendServices& services) {
  UtcTime next = services.now();
  next.seconds += kOutboxRetrySeconds;
  std::string when = rfc3339(next).value_or(rfc3339_now());
  if (auto marked = outbox_mark_failed(store, id, "chyba", core_error_display(error), when); !marked)
    return fail(marked.error());
  return fail(error);
}

}  // namespace

OutboxEntryClaim::OutboxEntryClaim(int64_t id, OutboxClaim how) : id_(id) {
  Claims& c = claims();
  std::unique_lock lock(c.mutex);
  if (how == OutboxClaim::Skip) {
    held_ = c.in_flight.insert(id).second;
    return;
  }
  c.released.wait(lock, [&] { return !c.in_flight.contains(id); });
  c.in_flight.insert(id);
  held_ = true;
}

OutboxEntryClaim::~OutboxEntryClaim() {
  if (!held_) return;
  Claims& c = claims();
  {
    std::lock_guard lock(c.mutex);
    c.in_flight.erase(id_);
  }
  c.released.notify_all();
}

Result<OutboxOutcome> send_outbox_entry(const Store& store, int64_t id, const OutboxSendServices& services,
                                        OutboxClaim claim) {
  OutboxEntryClaim hold(id, claim);
  if (!hold.held()) return OutboxOutcome::Busy;

  if (was_delivered(id)) {
    if (outbox_delete(store, id)) set_delivered(id, false);
    return OutboxOutcome::Gone;
  }
  auto row = outbox_find(store, id);
  if (!row) return fail(row.error());
  if (!*row) return OutboxOutcome::Gone;
  const OutboxItem& entry = **row;

  auto account = account_get(store, entry.account_id);
  if (!account) return fail(account.error());
  if (!*account) return failed_attempt(store, id, account_missing_error(), services);
  auto message = outgoing_from_json(entry.message);
  if (!message) return failed_attempt(store, id, other_error(json::error_text(message.error())), services);

  auto bytes = smtp_send_message(**account, *message, services.send.secret);
  if (!bytes) return failed_attempt(store, id, bytes.error(), services);

  file_sent_copy(**account, entry.sent_folder, *bytes, services.send.sent);
  if (auto removed = outbox_delete(store, id); !removed) {
    set_delivered(id, true);
    return fail(removed.error());
  }
  return OutboxOutcome::Sent;
}

}  // namespace tarvion
