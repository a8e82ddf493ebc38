#include "mail/outbox_send.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "mail/outgoing_json.hpp"
#include "mail/smtp_client.hpp"
#include "store/accounts.hpp"

namespace tarvion {

namespace {

constexpr std::string_view kCutShort = "Odosielanie sa prerušilo (Tarvion sa ukončil)";

// An entry by its database file and row id (ids are never given out twice in one file).
using EntryKey = std::pair<std::string, int64_t>;

EntryKey entry_key(const Store& store, int64_t id) {
  const char* file = sqlite3_db_filename(store.lock()->raw(), "main");
  return {file ? file : "", id};
}

// The entries of this process that an attempt holds, those whose message left but whose
// state could not be written, and those the server refused whose row could not take it.
struct Claims {
  std::mutex mutex;
  std::condition_variable released;
  std::set<EntryKey> in_flight;
  std::set<EntryKey> delivered;
  std::map<EntryKey, CoreError> refused;
};

// How this process names itself in a row it holds.
std::string this_process() { return "proces " + std::to_string(::getpid()); }

CoreError held_elsewhere_error() { return filled_error(CoreErrorKind::Other, ErrorId::SentElsewhere); }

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

std::optional<CoreError> known_refusal(const EntryKey& key) {
  std::lock_guard lock(claims().mutex);
  auto found = claims().refused.find(key);
  if (found == claims().refused.end()) return std::nullopt;
  return found->second;
}

// The server's refusal goes into the row; while the store cannot take it, this process
// remembers it and writes it at the next attempt at the entry, so that a row left
// "odosiela sa" is never settled as perhaps sent although the server said no.
Status record_refusal(const Store& store, const EntryKey& key, const OutboxItem& entry, const CoreError& why) {
  auto marked = outbox_mark_failed(store, entry.id, kOutboxRefused, core_error_display(why), entry.send_at);
  std::lock_guard lock(claims().mutex);
  if (marked)
    claims().refused.erase(key);
  else
    claims().refused.insert_or_assign(key, why);
  return marked;
}

// After the server's answer the message has gone, whatever the store says next: a write
// that fails from there on is told beside "sent", never in its place, and this process
// keeps the message as delivered.
OutboxAttempt sent_unrecorded(const EntryKey& key, OutboxAttempt sent, const CoreError& why) {
  set_delivered(key, true);
  std::string note =
      "Správa bola odoslaná, ale Tarvion si to nevedel zapísať, znova ju však neodošle — " + core_error_display(why);
  sent.notice = sent.notice ? *sent.notice + "; " + note : note;
  return sent;
}

std::string later_text(const OutboxSendServices& services) {
  UtcTime next = services.now();
  next.seconds += kOutboxRetrySeconds;
  return rfc3339(next).value_or(rfc3339_now());
}

// The counted failure; the error of the update, when it fails, is the attempt's answer.
Result<OutboxAttempt> failed_attempt(const Store& store, int64_t id, const CoreError& error,
                                     const OutboxSendServices& services) {
  if (auto marked = outbox_mark_failed(store, id, kOutboxFailed, core_error_display(error), later_text(services));
      !marked)
    return fail(marked.error());
  return fail(error);
}

// The message is accepted: its copy, unless one is there already (`look_first`, for a
// copy tried again after a failure or a cut), then the row goes. A copy that fails keeps
// the row "odoslané" with its error, due again 300 s later for the copy alone.
Result<OutboxAttempt> finish_sent(const Store& store, const EntryKey& key, const OutboxItem& entry,
                                  const Account& account, std::string_view bytes, bool look_first,
                                  const OutboxSendServices& services) {
  const SentFolderOps& ops = services.send.sent;
  Status copy = [&]() -> Status {
    auto folder = sent_copy_folder(account, entry.sent_folder, ops);
    if (!folder) return fail(folder.error());
    if (!*folder || !ops.append_sent) return {};
    if (look_first && ops.holds && !entry.message_id.empty()) {
      auto there = ops.holds(account, **folder, entry.message_id);
      if (!there) return fail(filled_error(CoreErrorKind::Other, ErrorId::SentFolderUnread,
                                           {core_error_display(there.error())}));
      if (*there) return {};
    }
    auto filed = file_sent_copy(account, **folder, bytes, ops);
    // An APPEND whose answer was lost (a cut connection) may have stored the copy: the
    // folder says, so that a stored copy is neither called missing nor made twice.
    if (!filed && ops.holds && !entry.message_id.empty()) {
      if (auto there = ops.holds(account, **folder, entry.message_id); there && *there) return {};
    }
    return filed;
  }();
  OutboxAttempt sent{OutboxOutcome::Sent};
  if (!copy) {
    sent.notice = "Správa bola odoslaná, ale jej kópia sa neuložila — " + core_error_display(copy.error());
    if (auto kept = outbox_copy_failed(store, entry.id, *sent.notice, later_text(services)); !kept)
      return sent_unrecorded(key, std::move(sent), kept.error());
    return sent;
  }
  if (auto removed = outbox_delete(store, entry.id); !removed)
    return sent_unrecorded(key, std::move(sent), removed.error());
  set_delivered(key, false);
  return sent;
}

// finish_sent with the bytes kept in the row, looking for an earlier copy first; a row
// without bytes (none were kept) has nothing to copy and goes.
Result<OutboxAttempt> finish_stored(const Store& store, const EntryKey& key, const OutboxItem& entry,
                                    const std::optional<Account>& account, const OutboxSendServices& services) {
  auto bytes = outbox_bytes(store, entry.id);
  if (!bytes) return fail(bytes.error());
  if (account && *bytes) return finish_sent(store, key, entry, *account, **bytes, true, services);
  if (auto removed = outbox_delete(store, entry.id); !removed)
    return sent_unrecorded(key, OutboxAttempt{OutboxOutcome::Sent}, removed.error());
  set_delivered(key, false);
  return OutboxAttempt{OutboxOutcome::Sent};
}

Result<OutboxAttempt> maybe_sent(const Store& store, int64_t id, std::string note) {
  if (auto kept = outbox_set_status(store, id, kOutboxMaybeSent, note); !kept) return fail(kept.error());
  return OutboxAttempt{OutboxOutcome::MaybeSent, std::nullopt, std::move(note)};
}

// A row left "odosiela sa" by a process that ended mid-send: found in the sent folder,
// the message went; otherwise nobody knows.
Result<OutboxAttempt> settle_cut_short(const Store& store, const OutboxItem& entry, const Account& account,
                                       const OutboxSendServices& services) {
  const SentFolderOps& ops = services.send.sent;
  std::optional<std::string> folder = entry.sent_folder;
  if (!folder && ops.find_sent_folder) {
    auto found = ops.find_sent_folder(account);
    if (!found)
      return maybe_sent(store, entry.id, std::string(kCutShort) + "; priečinok odoslanej pošty sa nedá nájsť: " +
                                             core_error_display(found.error()));
    folder = std::move(*found);
  }
  if (!folder || !ops.holds || entry.message_id.empty())
    return maybe_sent(store, entry.id, std::string(kCutShort) + "; či správa odišla, sa nedá zistiť.");
  auto there = ops.holds(account, *folder, entry.message_id);
  if (!there)
    return maybe_sent(store, entry.id, std::string(kCutShort) + "; priečinok odoslanej pošty sa nedal prezrieť: " +
                                           core_error_display(there.error()));
  if (!*there)
    return maybe_sent(store, entry.id, std::string(kCutShort) +
                                           " a v priečinku odoslanej pošty nie je; server ju možno prijal.");
  if (auto removed = outbox_delete(store, entry.id); !removed) return fail(removed.error());
  return OutboxAttempt{OutboxOutcome::Sent};
}

// Records the bytes as on their way, hands them to the server and writes what came of it.
// `drop_unsent`: sending at once, whose composer keeps a message that did not go.
Result<OutboxAttempt> deliver(const Store& store, const EntryKey& key, OutboxItem entry, const Account& account,
                              const BuiltMessage& built, bool drop_unsent, const OutboxSendServices& services) {
  auto sent = smtp_deliver(account, built, services.send.secret);
  if (!sent) {
    const SmtpSendFailure& why = sent.error();
    if (why.fate == SmtpFate::Unknown) return maybe_sent(store, entry.id, core_error_display(why.error));
    if (drop_unsent) {
      // The composer still holds the message, and is told what the server said; a row
      // that cannot go keeps the refusal instead.
      if (!outbox_delete(store, entry.id) && why.fate == SmtpFate::Refused)
        (void)record_refusal(store, key, entry, why.error);
      return fail(why.error);
    }
    if (why.fate == SmtpFate::Refused) {
      if (auto marked = record_refusal(store, key, entry, why.error); !marked) return fail(marked.error());
      return fail(why.error);
    }
    return failed_attempt(store, entry.id, why.error, services);
  }
  if (!outbox_set_status(store, entry.id, kOutboxSent, "")) set_delivered(key, true);
  entry.message_id = built.message_id;
  return finish_sent(store, key, entry, account, built.bytes, false, services);
}

}  // namespace

OutboxEntryClaim::OutboxEntryClaim(const Store& store, int64_t id, OutboxClaim how)
    : store_(store), key_(entry_key(store, id)) {
  Claims& c = claims();
  {
    std::unique_lock lock(c.mutex);
    if (how == OutboxClaim::Skip) {
      if (!c.in_flight.insert(key_).second) return;
    } else {
      c.released.wait(lock, [&] { return !c.in_flight.contains(key_); });
      c.in_flight.insert(key_);
    }
  }
  // This process has the entry; the store says whether another process has it too.
  auto taken = outbox_claim(store_, id, this_process());
  if (taken && *taken) {
    held_ = true;
    return;
  }
  problem_ = taken ? held_elsewhere_error() : taken.error();
  {
    std::lock_guard lock(c.mutex);
    c.in_flight.erase(key_);
  }
  c.released.notify_all();
}

Result<std::unique_ptr<OutboxEntryClaim>> OutboxEntryClaim::hold_new(
    const Store& store, const std::function<Result<int64_t>(std::string_view holder)>& insert) {
  std::unique_ptr<OutboxEntryClaim> hold(new OutboxEntryClaim());
  hold->store_ = store;
  hold->key_ = entry_key(store, 0);
  Claims& c = claims();
  std::lock_guard lock(c.mutex);  // the store's lock is taken inside, never the other way round
  auto id = insert(this_process());
  if (!id) return fail(id.error());
  hold->key_.second = *id;
  c.in_flight.insert(hold->key_);
  hold->held_ = true;
  return hold;
}

OutboxEntryClaim::~OutboxEntryClaim() {
  if (!held_) return;
  // A row whose hold cannot be written away (the store closed at the exit) is let go at
  // the next start.
  (void)outbox_release(store_, key_.second, this_process());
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
  if (!hold.held()) {
    if (claim == OutboxClaim::Wait && hold.problem()) return fail(*hold.problem());
    return OutboxAttempt{OutboxOutcome::Busy};
  }

  auto row = outbox_find(store, id);
  if (!row) return fail(row.error());
  if (!*row) {
    set_delivered(hold.key(), false);
    return OutboxAttempt{OutboxOutcome::Gone};
  }
  OutboxItem& entry = **row;
  if (auto refused = known_refusal(hold.key()); refused && entry.status == kOutboxSending) {
    if (auto kept = record_refusal(store, hold.key(), entry, *refused); !kept) return fail(kept.error());
    return fail(*refused);
  }

  auto account = account_get(store, entry.account_id);
  if (!account) return fail(account.error());
  const bool delivered = was_delivered(hold.key()) || entry.status == kOutboxSent;
  // A message that went has only its copy left (none without its account).
  if (delivered) return finish_stored(store, hold.key(), entry, *account, services);
  if (!*account) {
    if (entry.status == kOutboxSending)
      return maybe_sent(store, id, std::string(kCutShort) + "; " + core_error_display(account_missing_error()));
    return failed_attempt(store, id, account_missing_error(), services);
  }

  if (entry.status == kOutboxSending) return settle_cut_short(store, entry, **account, services);

  auto message = outgoing_from_json(entry.message);
  if (!message) return failed_attempt(store, id, json::json_error_into_core(message.error()), services);
  auto built = smtp_build_message(**account, *message);
  if (!built) return failed_attempt(store, id, built.error(), services);
  // Every attempt at one entry hands over the same bytes: sent again after an unknown
  // outcome, the recipient's program can tell a second copy by its Message-ID.
  if (!entry.message_id.empty()) {
    auto stored = outbox_bytes(store, id);
    if (!stored) return fail(stored.error());
    if (*stored) {
      built->bytes = std::move(**stored);
      built->message_id = entry.message_id;
    }
  }
  if (auto recorded = outbox_mark_sending(store, id, built->message_id, built->bytes); !recorded)
    return fail(recorded.error());
  return deliver(store, hold.key(), std::move(entry), **account, *built, false, services);
}

Result<OutboxAttempt> send_recorded(const Store& store, const Account& account, const Outgoing& message,
                                    const std::optional<std::string>& sent_folder, const OutboxSendServices& services) {
  auto built = smtp_build_message(account, message);
  if (!built) return fail(built.error());
  OutboxItem entry;
  entry.account_id = account.id;
  entry.sent_folder = sent_folder;
  entry.send_at = rfc3339(services.now()).value_or(rfc3339_now());
  entry.message = serialize_outgoing(message);
  entry.status = kOutboxSending;
  auto hold = OutboxEntryClaim::hold_new(store, [&](std::string_view holder) {
    return outbox_insert_sending(store, entry.account_id, entry.message, entry.sent_folder, entry.send_at,
                                 built->message_id, built->bytes, holder);
  });
  if (!hold) return fail(hold.error());
  entry.id = (*hold)->key().second;
  return deliver(store, (*hold)->key(), std::move(entry), account, *built, true, services);
}

Result<OutboxAttempt> keep_as_sent(const Store& store, int64_t id, const OutboxSendServices& services) {
  OutboxEntryClaim hold(store, id, OutboxClaim::Wait);
  if (!hold.held()) return fail(*hold.problem());
  auto row = outbox_find(store, id);
  if (!row) return fail(row.error());
  if (!*row) return fail(filled_error(CoreErrorKind::Other, ErrorId::OutboxEntryMissing));
  OutboxItem& entry = **row;
  if (entry.status != kOutboxMaybeSent) return fail(filled_error(CoreErrorKind::Other, ErrorId::NotMaybeSent));
  if (auto kept = outbox_set_status(store, id, kOutboxSent, ""); !kept) return fail(kept.error());
  auto account = account_get(store, entry.account_id);
  if (!account) return fail(account.error());
  return finish_stored(store, hold.key(), entry, *account, services);
}

}  // namespace tarvion
