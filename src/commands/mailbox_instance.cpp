#include "commands/mailbox_instance.hpp"

#include "guard/spam_pass.hpp"
#include "mail/imap_mail_server.hpp"

namespace tarvion::app {

MailboxOps real_mailbox_ops() {
  // One owner of every account's sessions for all worker threads (it keeps the open one of
  // each account between openings). Never destroyed: the kept sessions end with the
  // process, as a goodbye said at exit would run after the TLS library's own exit handlers.
  static ImapMailServer& imap = *new ImapMailServer;
  return MailboxOps{imap, [](const Store& store, const Account& a, std::span<const MessageSummary> rows,
                             const std::set<uint32_t>& cached_before, MailServer& server) {
                      filter_new_mail(store, a, rows, cached_before, server);
                    }};
}

}  // namespace tarvion::app
