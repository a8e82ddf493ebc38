// The mailbox use cases' reach beyond the store (mail/mailbox_ops.hpp) as the program
// fills it: the IMAP server and the spam pass with the mail rules.
#pragma once

#include "mail/mailbox_ops.hpp"

namespace tarvion::app {

using tarvion::MailboxOps;
using tarvion::NewMailFilter;

// The IMAP server and the real new-mail pass.
MailboxOps real_mailbox_ops();

}  // namespace tarvion::app
