#include "mail/new_mail_pass.hpp"

#include <algorithm>

#include "store/folder_flags.hpp"
#include "store/store_messages.hpp"

namespace tarvion {

namespace {

constexpr std::string_view kInbox = "INBOX";

// The new rows through the filter: over the sync's own session when the server kept it
// open (one login for the sync and the pass together), held for the pass's scope; else
// over the operations' server as it finds its sessions.
void filter_rows(const Store& store, const MailboxOps& ops, const Account& account,
                 const std::vector<MessageSummary>& fresh, SessionLease& open, const std::set<uint32_t>& known) {
  if (!open.usable()) {
    ops.filter_new_mail(store, account, fresh, known, ops.server);
    return;
  }
  const HeldLease held = ops.server.hold(std::move(open));
  ops.filter_new_mail(store, account, fresh, known, ops.server);
}

// The new rows as the cache holds them after the pass, beside what the sync stored. Which
// are gone and which flags changed is one read of the folder's flags; only the rows whose
// flags the pass changed are read again whole. (Reading every new row back, a whole first
// sync's, held tens of megabytes the heap did not give back; reading each unread one by a
// statement of its own was a sixth of the work after a first sync's answer.)
PassChanges read_back(const Store& store, const std::string& account_id, const std::vector<MessageSummary>& fresh,
                      const std::set<uint32_t>& known) {
  PassChanges out{account_id, {}, {}};
  auto held = folder_flags(store, account_id, kInbox);
  if (!held) return out;  // a read that failed tells nothing either way
  const auto flags_of = [&](uint32_t uid) -> const CachedFlags* {
    auto at =
        std::lower_bound(held->begin(), held->end(), uid, [](const CachedFlags& f, uint32_t u) { return f.uid < u; });
    return at != held->end() && at->uid == uid ? &*at : nullptr;
  };
  for (const MessageSummary& m : fresh) {
    if (known.contains(m.uid)) continue;
    const CachedFlags* now = flags_of(m.uid);
    if (!now) {
      out.gone.push_back(m.uid);
      continue;
    }
    // The rules change only unread mail.
    if (m.seen || (now->seen == m.seen && now->flagged == m.flagged)) continue;
    auto row = cached_message(store, account_id, kInbox, m.uid);
    if (row && *row && ((*row)->seen != m.seen || (*row)->flagged != m.flagged))
      out.changed.push_back(std::move(**row));
  }
  return out;
}

}  // namespace

NewMailPass::NewMailPass(Store store, MailboxOps ops, Account account, FolderWindow& window, std::set<uint32_t> known,
                         InboxSyncTurn turn)
    : store_(std::move(store)),
      ops_(std::move(ops)),
      account_(std::move(account)),
      fresh_(std::move(window.fresh)),
      open_(std::move(window.session)),
      known_(std::move(known)),
      turn_(std::move(turn)) {}

PassChanges NewMailPass::run() {
  filter_rows(store_, ops_, account_, fresh_, open_, known_);
  PassChanges out = read_back(store_, account_.id, fresh_, known_);
  turn_.unlock();
  return out;
}

}  // namespace tarvion
