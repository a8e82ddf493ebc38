#include "commands/mailbox_ops.hpp"

#include "tarvion/imap_client_messages.hpp"
#include "tarvion/imap_client_sync.hpp"

namespace tarvion::app {

MailboxOps real_mailbox_ops() {
  MailboxOps ops;
  ops.sync_headers = [](const Account& a, std::string_view folder, uint32_t cap, uint32_t days) {
    return imap_sync_headers(a, folder, cap, days);
  };
  ops.fetch_body = [](const Account& a, std::string_view folder, uint32_t uid, bool peek) {
    return fetch_body_by_uid(a, folder, uid, peek);
  };
  // TODO(rules): the spam pass and the mail rules over new inbox mail go here
  // (filter_new_mail) once they are on main.
  ops.filter_new_mail = [](const Store&, const Account&, std::span<const MessageSummary>, const std::set<uint32_t>&) {};
  return ops;
}

}  // namespace tarvion::app
