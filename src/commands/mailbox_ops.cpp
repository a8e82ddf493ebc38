/*
 * Fills the MailboxOps record with the IMAP operations and the new-mail filter; each member passes
 * its arguments on unchanged. The lambdas capture nothing, so the returned record can be copied
 * freely and used after this call has ended.
 */
#include "commands/mailbox_ops.hpp"

#include "tarvion/imap_client_messages.hpp"
#include "tarvion/imap_client_sync.hpp"
#include "tarvion/spam_pass.hpp"

namespace tarvion::app {

MailboxOps real_mailbox_ops() {
  MailboxOps ops;
  ops.sync_headers = [](const Account& a, std::string_view folder, uint32_t cap, uint32_t days) {
    return imap_sync_headers(a, folder, cap, days);
  };
  ops.fetch_body = [](const Account& a, std::string_view folder, uint32_t uid, bool peek) {
    return fetch_body_by_uid(a, folder, uid, peek);
  };
  ops.filter_new_mail = [](const Store& store, const Account& a, std::span<const MessageSummary> rows,
                           const std::set<uint32_t>& cached_before) {
    filter_new_mail(store, a, rows, cached_before);
  };
  return ops;
}

}  // namespace tarvion::app
