// The new-mail pass of one INBOX sync (the spam pass, then the mail rules) as a step of
// its own, so that the sync can answer its rows first and the pass follow on the session
// the sync kept open. The pass holds the account's sync turn until it has run, so the
// next sync of the inbox waits for it and never hands the same mail to a second pass.
//
// What the pass changed among the new rows is read back from the cache afterwards: the
// rows it took out (moved to the junk folder or by a rule) and those whose flags it set.
// The list that showed the sync's answer applies exactly that.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "mail/imap_client_sync.hpp"
#include "mail/inbox_sync_lock.hpp"
#include "mail/mailbox_ops.hpp"
#include "store/accounts.hpp"
#include "store/message_summary.hpp"
#include "store/store.hpp"

namespace tarvion {

struct PassChanges {
  std::string account_id;
  std::vector<uint32_t> gone;           // new INBOX rows the pass took out of the cache
  std::vector<MessageSummary> changed;  // new rows still there whose flags it changed
  bool empty() const { return gone.empty() && changed.empty(); }
};

class NewMailPass {
 public:
  // Takes the window's new rows and its open session (when the server kept one).
  NewMailPass(Store store, MailboxOps ops, Account account, FolderWindow& window, std::set<uint32_t> known,
              InboxSyncTurn turn);
  NewMailPass(NewMailPass&&) = default;
  NewMailPass& operator=(NewMailPass&&) = delete;

  // The window's new rows as the pass holds them (the sync's answer may be written from
  // them before the pass runs).
  std::span<const MessageSummary> rows() const { return fresh_; }

  // Runs the pass once (the session logs out after it) and gives the turn back.
  PassChanges run();

 private:
  Store store_;
  MailboxOps ops_;
  Account account_;
  std::vector<MessageSummary> fresh_;
  SessionLease open_;
  std::set<uint32_t> known_;
  InboxSyncTurn turn_;
};

}  // namespace tarvion
