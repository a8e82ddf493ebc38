#include "mail/snooze.hpp"

#include <algorithm>

#include "base/time_parse.hpp"
#include "mail/imap_client_messages.hpp"
#include "profile/profile_lists.hpp"
#include "profile/profile_store.hpp"
#include "store/accounts.hpp"
#include "store/store_messages.hpp"

namespace tarvion {

std::string_view strip_angle_brackets(std::string_view id) {
  while (!id.empty() && (id.front() == '<' || id.front() == '>')) id.remove_prefix(1);
  while (!id.empty() && (id.back() == '<' || id.back() == '>')) id.remove_suffix(1);
  return id;
}

Result<bool> return_snoozed(const Store& store, MailServer& server, std::string_view account,
                            std::string_view message_id) {
  auto accounts = account_list(store);
  if (!accounts) return fail(accounts.error());
  const Account* owner = nullptr;
  for (const Account& a : *accounts) {
    if (same_snooze_account(a.email, account)) {
      owner = &a;
      break;
    }
  }
  if (!owner) return false;

  // The folders the copies came from, oldest snooze first: copies arrive in "Odlozene"
  // in that order, so the lowest UID goes back where the oldest snooze took it from.
  std::vector<std::string> targets;
  {
    auto p = load_profile(store);
    if (!p) return fail(p.error());
    std::vector<const Snooze*> records;
    for (const Snooze& s : p->snoozes)
      if (same_snoozed_message(s, account, message_id)) records.push_back(&s);
    if (records.empty()) return true;
    std::stable_sort(records.begin(), records.end(),
                     [](const Snooze* a, const Snooze* b) { return a->created_at < b->created_at; });
    for (const Snooze* r : records) targets.push_back(r->folder.empty() ? "INBOX" : r->folder);
  }  // the profile copy is not kept across the server work

  auto uids = server.find_snoozed(*owner, message_id);
  if (!uids) return fail(uids.error());  // not searched: the Snoozes stay for a later try
  // The snooze folder's name on this server (below the personal prefix where there is one).
  std::string box(kSnoozeFolder);
  if (!uids->empty()) {
    auto made = server.create_folder(*owner, kSnoozeFolder);
    if (!made) return fail(made.error());
    box = std::move(*made);
  }
  for (size_t i = 0; i < uids->size(); ++i) {
    const uint32_t uid = (*uids)[i];
    // More copies than snoozes: the others go where the newest one came from.
    const std::string& target = targets[std::min(i, targets.size() - 1)];
    (void)server.set_seen(*owner, box, uid, false);
    (void)server.set_flagged(*owner, box, uid, true);
    if (auto moved = server.move_message(*owner, box, uid, target); !moved) return fail(moved.error());
  }
  auto saved = update_profile(store, [&](Profile& p) -> Result<bool> {
    return remove_snoozes(p.snoozes, account, message_id) > 0;
  });
  if (!saved) return fail(saved.error());
  return true;
}

Result<Profile> snooze_message(const Store& store, MailServer& server, std::string_view account_id,
                               std::string_view folder, uint32_t uid, std::string_view until,
                               const std::function<UtcTime()>& now) {
  auto account = account_get(store, account_id);
  if (!account) return fail(account.error());
  if (!*account) return fail(account_missing_error());
  auto wake_at = normalized_time_text(until);
  if (!wake_at) return fail(kinded_error(CoreErrorKind::Other, ErrorId::BadTime, wake_at.error()));
  auto row = cached_message(store, account_id, folder, uid);
  if (!row) return fail(row.error());
  if (!*row) return fail(filled_error(CoreErrorKind::Other, ErrorId::NotCached));

  std::string message_id = (*row)->message_id;
  if (message_id.empty()) {
    auto detail = server.fetch_body(**account, folder, uid, true);
    if (!detail) return fail(detail.error());
    message_id = std::string(strip_angle_brackets(detail->message_id));
    if (message_id.empty()) return fail(filled_error(CoreErrorKind::Other, ErrorId::NoMessageId));
  }

  auto made = server.create_folder(**account, kSnoozeFolder);
  if (!made) return fail(made.error());

  // The Snooze goes first: a message in "Odlozene" without one would never come back,
  // while a Snooze whose message never left is settled by return_snoozed, which finds no
  // copy there and drops only the Snooze.
  Snooze s;
  s.account = snooze_account_key((*account)->email);
  s.message_id = message_id;
  s.folder = std::string(folder);
  s.subject = (*row)->subject;
  s.from = (*row)->from_name.empty() ? (*row)->from_email : (*row)->from_name;
  s.until = std::move(*wake_at);
  s.created_at = rfc3339(now()).value_or(rfc3339_now());
  const std::string key = s.account;
  auto saved = update_profile(store, [&](Profile& p) -> Result<bool> {
    record_snooze(p.snoozes, std::move(s));
    return true;
  });
  if (!saved) return fail(saved.error());

  if (auto moved = server.move_message(**account, folder, uid, *made); !moved) {
    // An error does not say whether the server moved it (a reply it could not read, a
    // connection lost after the move): the snooze folder does.
    auto there = server.find_snoozed(**account, message_id);
    if (!there) return fail(moved.error());  // not known: the Snooze stays for return_snoozed
    if (there->empty()) {
      auto dropped = update_profile(store, [&](Profile& p) -> Result<bool> {
        return remove_snoozes(p.snoozes, key, message_id) > 0;
      });
      if (!dropped) return fail(dropped.error());
      return fail(moved.error());
    }
  }
  if (auto gone = delete_uids(store, account_id, folder, std::span(&uid, 1)); !gone) return fail(gone.error());
  return load_profile(store);
}

Result<Profile> wake_snoozed(const Store& store, MailServer& server, std::string_view account,
                             std::string_view message_id) {
  // Nothing snoozed under these is said, not answered as woken.
  auto before = load_profile(store);
  if (!before) return fail(before.error());
  if (std::none_of(before->snoozes.begin(), before->snoozes.end(),
                   [&](const Snooze& s) { return same_snoozed_message(s, account, message_id); }))
    return fail(filled_error(CoreErrorKind::Other, ErrorId::SnoozedMissing));
  auto done = return_snoozed(store, server, account, message_id);
  if (!done) return fail(done.error());
  if (!*done) return fail(account_missing_error());
  return load_profile(store);
}

}  // namespace tarvion
