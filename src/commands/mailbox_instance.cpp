#include "commands/mailbox_instance.hpp"

#include "guard/spam_pass.hpp"
#include "mail/imap_mail_server.hpp"

namespace tarvion::app {

namespace {

// One owner of every account's sessions for all worker threads (it keeps the open one of
// each account between uses). Never destroyed: the kept sessions end with the process, as
// a goodbye said at exit would run after the TLS library's own exit handlers.
ImapMailServer& the_imap_server() {
  static ImapMailServer& imap = *new ImapMailServer;
  return imap;
}

}  // namespace

void end_kept_session(const std::string& account_id) { the_imap_server().sessions().forget(account_id); }

MailboxOps real_mailbox_ops() {
  ImapMailServer& imap = the_imap_server();
  return MailboxOps{imap, [](const Store& store, const Account& a, std::span<const MessageSummary> rows,
                             const std::set<uint32_t>& cached_before, MailServer& server) {
                      filter_new_mail(store, a, rows, cached_before, server);
                    }};
}

}  // namespace tarvion::app
