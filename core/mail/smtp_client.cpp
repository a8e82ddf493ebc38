#include "mail/smtp_client.hpp"

#include "kabrix/google_token.hpp"
#include "tls/tls_facts.hpp"
#include "vault/vault.hpp"

namespace tarvion {

namespace {

Status delivered(const std::optional<SmtpFailure>& failure) {
  if (failure) return fail(smtp_error(failure->text()));
  return {};
}

Status own_delivery(const std::string& key, const SmtpEndpoint& endpoint, const SmtpCredentials& credentials,
                    const BuiltMessage& message) {
  auto config = default_tls_client_config();
  if (!config) return fail(smtp_error(config.error().text));
  auto failure = smtp_transfer_message(endpoint, credentials, *config, message);
  if (failure && failure->tls == TlsFailureKind::Incompatible) {
    smtp_record_tls_facts(key, false);
    return smtp_send_system_tls(endpoint, credentials, message);
  }
  return delivered(failure);
}

}  // namespace

void smtp_record_tls_facts(std::string_view key, bool own_tls) {
  if (!own_tls) {
    tls_facts_record(key, TlsFacts{"", "", "system"});
    return;
  }
  std::string group;
  if (auto config = default_tls_client_config();
      config && config->groups().size() == 1 && config->groups()[0] == "X25519MLKEM768")
    group = "X25519MLKEM768";
  tls_facts_record(key, TlsFacts{"TLSv1_3", group, "tarvion"});
}

Status smtp_send_system_tls(const SmtpEndpoint& endpoint, const SmtpCredentials& credentials,
                            const BuiltMessage& message) {
  auto config = system_tls_client_config();
  if (!config) return fail(smtp_error(config.error().text));
  return delivered(smtp_transfer_message(endpoint, credentials, *config, message));
}

Result<std::string> vault_password(const Account& account) { return vault_get(account.id); }

SmtpSecretSource account_secret_source(SmtpSecretSource google_token) {
  return [google_token = std::move(google_token)](const Account& account) -> Result<std::string> {
    if (account.auth == kGoogleAuth) return google_token(account);
    return vault_password(account);
  };
}

Result<std::string> account_secret(const Account& account) {
  return account_secret_source([](const Account& a) { return google_token_via_kabrix(a.email); })(account);
}

Status smtp_connect(const SmtpEndpoint& endpoint, const SmtpCredentials& credentials, const BuiltMessage& message) {
  std::string key = tls_facts_key("smtp", endpoint.host, endpoint.port);
  if (auto facts = tls_facts_lookup(key)) {
    if (facts->engine == "tarvion") return own_delivery(key, endpoint, credentials, message);
    return smtp_send_system_tls(endpoint, credentials, message);
  }

  auto config = default_tls_client_config();
  if (!config) return smtp_send_system_tls(endpoint, credentials, message);
  auto test = smtp_test_connection(endpoint, credentials, *config);
  if (!test) {
    smtp_record_tls_facts(key, true);
    return own_delivery(key, endpoint, credentials, message);
  }
  if (test->during_noop) return smtp_send_system_tls(endpoint, credentials, message);
  if (test->kind == SmtpErrorKind::Tls || test->tls) smtp_record_tls_facts(key, false);
  if (test->during_auth && test->kind == SmtpErrorKind::Permanent)
    return delivered(test);
  return smtp_send_system_tls(endpoint, credentials, message);
}

Result<std::string> smtp_send_message(const Account& account, const Outgoing& message,
                                      const SmtpSecretSource& secret_source) {
  auto secret = secret_source(account);
  if (!secret) return fail(secret.error());
  auto built = build_outgoing_message({account.name, account.email}, message, std::chrono::system_clock::now());
  if (!built) return fail(built.error());

  SmtpCredentials credentials{account.username, std::move(*secret), {}};
  if (account.auth == kGoogleAuth) {
    credentials.mechanisms = {SaslMechanism::Xoauth2};
  } else {
    credentials.mechanisms = {SaslMechanism::Plain, SaslMechanism::Login};
  }
  SmtpEndpoint endpoint{account.smtp_host, account.smtp_port, account.smtp_security};
  if (auto sent = smtp_connect(endpoint, credentials, *built); !sent) return fail(sent.error());
  return std::move(built->bytes);
}

}  // namespace tarvion
