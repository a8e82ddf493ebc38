// The mailbox use cases' reach beyond the store (mail/mailbox_ops.hpp) as the program
// fills it: the IMAP server and the spam pass with the mail rules.
#pragma once

#include <string>

#include "mail/mailbox_ops.hpp"

namespace tarvion::app {

using tarvion::MailboxOps;
using tarvion::NewMailFilter;

// The IMAP server and the real new-mail pass.
MailboxOps real_mailbox_ops();
// The session kept for the account logs out: one logged in under settings the user has
// since changed, or of an account removed, must not serve the next operation.
void end_kept_session(const std::string& account_id);

}  // namespace tarvion::app
