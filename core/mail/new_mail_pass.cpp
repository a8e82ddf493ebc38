#include "mail/new_mail_pass.hpp"

#include <limits>
#include <unordered_set>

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
// are gone is one read of the folder's UIDs; only the unread ones still there are read
// again, as the rules change only unread mail. (Reading every new row back, a whole first
// sync's, held tens of megabytes the heap did not give back.)
PassChanges read_back(const Store& store, const std::string& account_id, const std::vector<MessageSummary>& fresh,
                      const std::set<uint32_t>& known) {
  PassChanges out{account_id, {}, {}};
  auto held = newest_uids(store, account_id, kInbox, std::numeric_limits<uint32_t>::max());
  if (!held) return out;  // a read that failed tells nothing either way
  const std::unordered_set<uint32_t> still(held->begin(), held->end());
  for (const MessageSummary& m : fresh) {
    if (known.contains(m.uid)) continue;
    if (!still.contains(m.uid)) {
      out.gone.push_back(m.uid);
      continue;
    }
    if (m.seen) continue;
    auto now = cached_message(store, account_id, kInbox, m.uid);
    if (now && *now && ((*now)->seen != m.seen || (*now)->flagged != m.flagged)) out.changed.push_back(std::move(**now));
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
