// The SMTP half of an account's connection test: connect, TLS, log in and NOOP, with no
// message sent, so the account dialog can tell before saving whether sending will work.
#pragma once

#include <string>

#include "base/core_error.hpp"
#include "mail/smtp_client.hpp"
#include "mail/smtp_transfer.hpp"
#include "store/accounts.hpp"

namespace tarvion {

// The login of `account` with `secret`: XOAUTH2 for Google sign-in, else PLAIN or LOGIN.
SmtpCredentials smtp_credentials(const Account& account, std::string secret);

// The secret first (its error unchanged), then one test connection through the program's own
// TLS; a server that TLS cannot talk to is tried once more through the system library, as
// sending does. A refused NOOP after a good login is no failure. Every failure is Smtp with
// the SMTP client's text.
Status smtp_check_login(const Account& account, const SmtpSecretSource& secret);

}  // namespace tarvion
