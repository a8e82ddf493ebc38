#include "commands/mailbox_instance.hpp"

#include "guard/spam_pass.hpp"
#include "mail/imap_mail_server.hpp"

namespace tarvion::app {

MailboxOps real_mailbox_ops() {
  // Stateless: every operation opens its own connection, so one instance serves all threads.
  static ImapMailServer imap;
  return MailboxOps{imap, [](const Store& store, const Account& a, std::span<const MessageSummary> rows,
                             const std::set<uint32_t>& cached_before, MailServer& server) {
                      filter_new_mail(store, a, rows, cached_before, server);
                    }};
}

}  // namespace tarvion::app
