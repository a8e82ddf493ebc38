// What the mailbox use cases reach beyond the store: the mail server, through the one
// MailServer interface (see mail/mail_server.hpp for why that interface is the seam), and
// the pass over new inbox mail, which lives above this folder (the spam pass and the mail
// rules) and is handed in. The program fills it with the IMAP server and the real pass;
// tests give a recording fake and a recording hook.
#pragma once

#include <chrono>
#include <functional>
#include <set>
#include <span>

#include "mail/inbox_sync_lock.hpp"
#include "mail/mail_server.hpp"
#include "store/accounts.hpp"
#include "store/message_summary.hpp"
#include "store/store.hpp"

namespace tarvion {

// The spam pass and the mail rules over the inbox rows not in `cached_before`, through
// `server` (the sync's own session when it is still open); never fails.
using NewMailFilter = std::function<void(const Store&, const Account&, std::span<const MessageSummary> rows,
                                         const std::set<uint32_t>& cached_before, MailServer& server)>;

struct MailboxOps {
  MailServer& server;
  NewMailFilter filter_new_mail;
  // How long an INBOX sync waits for the one of the same account ahead of it.
  std::chrono::milliseconds inbox_wait = kInboxSyncWait;
};

}  // namespace tarvion
