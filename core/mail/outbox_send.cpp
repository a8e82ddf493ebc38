#include "mail/outbox_send.hpp"

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "mail/outgoing_json.hpp"
#include "mail/smtp_client.hpp"
#include "store/accounts.hpp"

namespace tarvion {

namespace {

// An entry by its database file and row id (ids are never given out twice in one file).
using EntryKey = std::pair<std::string, int64_t>;

EntryKey entry_key(const Store& store, int64_t id) {
  const char* file = sqlite3_db_filename(store.lock()->raw(), "main");
  return {file ? file : "", id};
}

// The entries of this process that an attempt holds, and those whose message left but
// whose row could not be deleted.
struct Claims {
  std::mutex mutex;
  std::condition_variable released;
  std::set<EntryKey> in_flight;
  std::set<EntryKey> delivered;
};

Claims& claims() {
  static Claims c;
  return c;
}

bool was_delivered(const EntryKey& key) {
  std::lock_guard lock(claims().mutex);
  return claims().delivered.contains(key);
}

void set_delivered(const EntryKey& key, bool on) {
  std::lock_guard lock(claims().mutex);
  if (on)
    claims().delivered.insert(key);
  else
    claims().delivered.erase(key);
}

// The counted failure; the error of the update, when it fails, is the attempt's answer.
Result<OutboxAttempt> failed_attempt(const Store& store, int64_t id, const CoreError& error,
                                     const OutboxSendServices& services) {
  UtcTime next = services.now();
  next.seconds += kOutboxRetrySeconds;
  std::string when = rfc3339(next).value_or(rfc3339_now());
  if (auto marked = outbox_mark_failed(store, id, "chyba", core_error_display(error), when); !marked)
    return fail(marked.error());
  return fail(error);
}

}  // namespace

OutboxEntryClaim::OutboxEntryClaim(const Store& store, int64_t id, OutboxClaim how) : key_(entry_key(store, id)) {
  Claims& c = claims();
  std::unique_lock lock(c.mutex);
  if (how == OutboxClaim::Skip) {
    held_ = c.in_flight.insert(key_).second;
    return;
  }
  c.released.wait(lock, [&] { return !c.in_flight.contains(key_); });
  c.in_flight.insert(key_);
  held_ = true;
}

OutboxEntryClaim::~OutboxEntryClaim() {
  if (!held_) return;
  Claims& c = claims();
  {
    std::lock_guard lock(c.mutex);
    c.in_flight.erase(key_);
  }
  c.released.notify_all();
}

Result<OutboxAttempt> send_outbox_entry(const Store& store, int64_t id, const OutboxSendServices& services,
                                        OutboxClaim claim) {
  OutboxEntryClaim hold(store, id, claim);
  if (!hold.held()) return OutboxAttempt{OutboxOutcome::Busy};

  if (was_delivered(hold.key())) {
    if (outbox_delete(store, id)) set_delivered(hold.key(), false);
    return OutboxAttempt{OutboxOutcome::Gone};
  }
  auto row = outbox_find(store, id);
  if (!row) return fail(row.error());
  if (!*row) return OutboxAttempt{OutboxOutcome::Gone};
  const OutboxItem& entry = **row;

  auto account = account_get(store, entry.account_id);
  if (!account) return fail(account.error());
  if (!*account) return failed_attempt(store, id, account_missing_error(), services);
  auto message = outgoing_from_json(entry.message);
  if (!message) return failed_attempt(store, id, other_error(json::error_text(message.error())), services);

  auto bytes = smtp_send_message(**account, *message, services.send.secret);
  if (!bytes) return failed_attempt(store, id, bytes.error(), services);

  // The message has left: a copy that could not be stored is the attempt's news, not its failure.
  OutboxAttempt sent{OutboxOutcome::Sent, sent_copy_problem(**account, entry.sent_folder, *bytes, services.send.sent)};
  if (auto removed = outbox_delete(store, id); !removed) {
    set_delivered(hold.key(), true);
    return fail(removed.error());
  }
  return sent;
}

}  // namespace tarvion
