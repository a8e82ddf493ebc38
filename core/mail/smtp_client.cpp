/*
 * Gets the secret, builds the message and delivers it through one of two TLS engines.
 * connect_and_send() makes the choice: recorded facts decide at once, and without them a test
 * connection decides and its outcome is recorded where it says something about TLS. Inside, an
 * empty Failure means delivered; smtp_connect() and smtp_deliver() turn a filled one into their
 * own error types, the latter adding the fate.
 */
#include "mail/smtp_client.hpp"

#include "kabrix/google_token.hpp"
#include "mail/smtp_check.hpp"
#include "tls/tls_facts.hpp"
#include "vault/vault.hpp"

namespace tarvion {

namespace {

using Failure = std::optional<SmtpFailure>;

Status delivered(const Failure& failure) {
  if (failure) return fail(smtp_failure_error(*failure));
  return {};
}

// This computer's TLS engine could not be set up: no connection could be made, its words quoted.
Failure client_side(std::string text) {
  SmtpFailure f;
  f.kind = SmtpErrorKind::Client;
  f.client = ErrorId::ConnectionFailed;
  f.cause = std::move(text);
  return f;
}

Failure system_delivery(const SmtpEndpoint& endpoint, const SmtpCredentials& credentials, const BuiltMessage& message) {
  auto config = system_tls_client_config();
  if (!config) return client_side(config.error().text);
  return smtp_transfer_message(endpoint, credentials, *config, message);
}

Failure own_delivery(const std::string& key, const SmtpEndpoint& endpoint, const SmtpCredentials& credentials,
                     const BuiltMessage& message) {
  // This route has no way round a missing own configuration: facts that name the own engine lead
  // to a Client failure here, not to the system engine.
  auto config = default_tls_client_config();
  if (!config) return client_side(config.error().text);
  auto failure = smtp_transfer_message(endpoint, credentials, *config, message);
  // A handshake the server could not agree to: nothing of the message went yet, and the
  // system's engine may offer what the own one does not.
  if (failure && failure->tls && error_kind_of(*failure->tls) == ErrorKind::NotSupported) {
    // Recorded before the second delivery, so the next message goes straight to the system engine
    // whatever becomes of this one.
    smtp_record_tls_facts(key, false);
    return system_delivery(endpoint, credentials, message);
  }
  return failure;
}

Failure connect_and_send(const SmtpEndpoint& endpoint, const SmtpCredentials& credentials, const BuiltMessage& message) {
  std::string key = tls_facts_key("smtp", endpoint.host, endpoint.port);
  if (auto facts = tls_facts_lookup(key)) {
    // Any engine name other than "tarvion" means the system's.
    if (facts->engine == "tarvion") return own_delivery(key, endpoint, credentials, message);
    return system_delivery(endpoint, credentials, message);
  }

  auto config = default_tls_client_config();
  // Without an own configuration nothing was learnt about the server, so no facts are recorded.
  if (!config) return system_delivery(endpoint, credentials, message);
  auto test = smtp_test_connection(endpoint, credentials, *config);
  if (!test) {
    // The test sent no message; own_delivery() opens a second connection for it. If the handshake
    // is found unsupported there, it overwrites these facts with "system".
    smtp_record_tls_facts(key, true);
    return own_delivery(key, endpoint, credentials, message);
  }
  // The login was accepted and TLS worked, so no facts are written against the own engine; the
  // next delivery tests again.
  if (test->during_noop) return system_delivery(endpoint, credentials, message);
  // Comes before the check for a refused login, so that what was learnt about TLS is kept even
  // when that check ends the delivery.
  if (test->tls) smtp_record_tls_facts(key, false);
  // A refused login tried again would count twice at providers that lock an account.
  if (error_kind_of(test->id()) == ErrorKind::LoginRefused) return test;
  return system_delivery(endpoint, credentials, message);
}

// The order matters: after_data is asked first, so a message that may have been taken is Unknown
// even if the failure's kind is Permanent. What is left, such as a Client failure before the data,
// is NotSent and may be tried again.
SmtpFate fate_of(const SmtpFailure& f) {
  if (f.after_data) return SmtpFate::Unknown;
  if (f.kind == SmtpErrorKind::Permanent) return SmtpFate::Refused;
  return SmtpFate::NotSent;
}

}  // namespace

void smtp_record_tls_facts(std::string_view key, bool own_tls) {
  if (!own_tls) {
    tls_facts_record(key, TlsFacts{"", "", "system"});
    return;
  }
  // The group is named when the own engine offers exactly one and it is X25519MLKEM768. With two
  // groups on offer, or no configuration, it stays empty, as the one agreed on is not known here.
  std::string group;
  if (auto config = default_tls_client_config();
      config && config->groups().size() == 1 && config->groups()[0] == "X25519MLKEM768")
    group = "X25519MLKEM768";
  tls_facts_record(key, TlsFacts{"TLSv1_3", group, "tarvion"});
}

Result<std::string> vault_password(const Account& account) { return vault_get(account.id); }

SmtpSecretSource account_secret_source(SmtpSecretSource google_token) {
  // The token source is moved into the closure, so the returned function can outlive this call.
  return [google_token = std::move(google_token)](const Account& account) -> Result<std::string> {
    if (account.auth == kGoogleAuth) return google_token(account);
    return vault_password(account);
  };
}

Result<std::string> account_secret(const Account& account) {
  return account_secret_source([](const Account& a) { return google_token_via_kabrix(a.email); })(account);
}

Status smtp_connect(const SmtpEndpoint& endpoint, const SmtpCredentials& credentials, const BuiltMessage& message) {
  return delivered(connect_and_send(endpoint, credentials, message));
}

Result<BuiltMessage> smtp_build_message(const Account& account, const Outgoing& message) {
  return build_outgoing_message({account.name, account.email}, message, std::chrono::system_clock::now());
}

SmtpDelivery smtp_deliver(const Account& account, const BuiltMessage& built, const SmtpSecretSource& secret_source) {
  // The secret is fetched before any connection, so a failure here is certain to have sent
  // nothing.
  auto secret = secret_source(account);
  if (!secret) return std::unexpected(SmtpSendFailure{secret.error(), SmtpFate::NotSent});
  SmtpCredentials credentials = smtp_credentials(account, std::move(*secret));
  SmtpEndpoint endpoint{account.smtp_host, account.smtp_port, account.smtp_security};
  if (auto failure = connect_and_send(endpoint, credentials, built))
    return std::unexpected(SmtpSendFailure{smtp_failure_error(*failure), fate_of(*failure)});
  return {};
}

Result<std::string> smtp_send_message(const Account& account, const Outgoing& message,
                                      const SmtpSecretSource& secret_source) {
  auto secret = secret_source(account);
  if (!secret) return fail(secret.error());
  auto built = smtp_build_message(account, message);
  if (!built) return fail(built.error());
  // Hands smtp_deliver() the secret already fetched, so the vault or token source is asked once
  // per message. The closure refers to the local `secret` and must not outlive this function.
  auto known = [&secret](const Account&) -> Result<std::string> { return *secret; };
  if (auto sent = smtp_deliver(account, *built, known); !sent) return fail(sent.error().error);
  return std::move(built->bytes);
}

}  // namespace tarvion
