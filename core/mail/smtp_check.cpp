/*
 * Tests an account's SMTP login, first with the program's own TLS and then, if that engine is
 * missing or fails in TLS before the login, with the system's. smtp_credentials() picks the
 * mechanisms from the account's auth, and both tries use the same endpoint and credentials.
 */
#include "mail/smtp_check.hpp"

#include <optional>
#include <utility>

#include "tls/tls_config.hpp"

namespace tarvion {

namespace {

// A failure during NOOP comes after the login was accepted, so it counts as success.
bool login_works(const std::optional<SmtpFailure>& failure) { return !failure || failure->during_noop; }

}  // namespace

SmtpCredentials smtp_credentials(const Account& account, std::string secret) {
  SmtpCredentials credentials{account.username, std::move(secret), {}};
  if (account.auth == kGoogleAuth)
    credentials.mechanisms = {SaslMechanism::Xoauth2};
  else
    credentials.mechanisms = {SaslMechanism::Plain, SaslMechanism::Login};
  return credentials;
}

Status smtp_check_login(const Account& account, const SmtpSecretSource& secret_source) {
  auto secret = secret_source(account);
  if (!secret) return fail(secret.error());
  const SmtpEndpoint endpoint{account.smtp_host, account.smtp_port, account.smtp_security};
  const SmtpCredentials credentials = smtp_credentials(account, std::move(*secret));
  if (auto own = default_tls_client_config()) {
    auto failure = smtp_test_connection(endpoint, credentials, *own);
    if (login_works(failure)) return {};
    // Only a handshake the own engine could not complete earns a second try: a refused
    // login tried again would count twice at providers that lock an account.
    bool tls_only = failure->tls && !failure->during_auth;
    // A TLS failure with during_auth set ends here too: the server may already have seen the
    // credentials.
    if (!tls_only) return fail(smtp_failure_error(*failure));
  }
  auto system = system_tls_client_config();
  if (!system) return fail(kinded_error(CoreErrorKind::Smtp, ErrorId::ConnectionFailed, system.error().text));
  auto failure = smtp_test_connection(endpoint, credentials, *system);
  if (login_works(failure)) return {};
  return fail(smtp_failure_error(*failure));
}

}  // namespace tarvion
