// A machine whose TLS policy is stricter than a server: the mail clients follow the
// policy and say that it was this computer's policy that refused, with what the server
// offers. The server runs in the test's own process (under the machine's configuration);
// the client half runs in a child under the policy the test writes (policy_child.hpp).
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <fstream>

#include "mail/imap_client.hpp"
#include "mail/smtp_client.hpp"
#include "support/peers.hpp"
#include "support/policy_child.hpp"
#include "support/temp_dir.hpp"
#include "tls/testing/policy_file.hpp"
#include "tls/testing/tls_test_server.hpp"
#include "tls/tls_config.hpp"
#include "tls/tls_facts.hpp"
#include "tls/tls_probe.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

constexpr const char* kPortVar = "TARVION_TEST_TLS_PORT";
constexpr const char* kPolicyLead = "politika zabezpečenia tohto počítača odmieta ";

uint16_t child_port() { return static_cast<uint16_t>(std::atoi(std::getenv(kPortVar))); }

Account account_at(uint16_t port) {
  Account a;
  a.id = "0d6a1c7e-2b3c-4d5e-8f90-1a2b3c4d5e6f";
  a.email = "ja@example.test";
  a.imap_host = a.smtp_host = "127.0.0.1";
  a.imap_port = a.smtp_port = port;
  a.imap_security = a.smtp_security = Security::ImplicitTls;
  a.username = "ja";
  a.auth = "heslo";
  return a;
}

// The parent half: a test CA trusted through SSL_CERT_FILE (inherited by the child), a
// server with `key` ("ec" from make-test-ca, or "rsa:2048" signed by the same CA) and the
// versions given, then the test again under `settings`.
void run_against_server(const std::string& settings, int max_version, const std::string& key) {
  testing::TempDir dir("tlspolicy");
  std::string ca =
      "'" + testing::source_path("scripts/peers/make-test-ca").string() + "' '" + dir.path().string() + "'";
  ASSERT_EQ(std::system(ca.c_str()), 0);
  testing::TlsTestServerOptions o;
  o.cert_chain_file = (dir / "server-chain.pem").string();
  o.key_file = (dir / "server.key").string();
  if (key != "ec") {
    std::ofstream(dir / "rsa.ext") << "basicConstraints=CA:FALSE\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n";
    std::string d = "'" + dir.path().string() + "/";
    std::string make = "openssl req -newkey " + key + " -nodes -subj /CN=localhost -keyout " + d + "rsa.key' -out " +
                       d + "rsa.csr' 2>/dev/null && openssl x509 -req -in " + d + "rsa.csr' -CA " + d +
                       "ca.pem' -CAkey " + d + "ca.key' -CAcreateserial -days 2 -extfile " + d + "rsa.ext' -out " + d +
                       "rsa.pem' 2>/dev/null && cat " + d + "rsa.pem' " + d + "ca.pem' > " + d + "rsa-chain.pem'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    o.cert_chain_file = (dir / "rsa-chain.pem").string();
    o.key_file = (dir / "rsa.key").string();
  }
  o.groups = "X25519:secp256r1";
  // Should a handshake get through, the client meets a greeting and an end, not a wait.
  o.handler = [](testing::TlsServerConnection& c) { (void)c.write_all("* OK hej\r\n"); };
  o.min_version = TLS1_2_VERSION;
  o.max_version = max_version;
  auto server = testing::TlsTestServer::start(std::move(o));
  ASSERT_TRUE(server) << server.error().text;
  ::setenv("SSL_CERT_FILE", (dir / "ca.pem").c_str(), 1);
  auto policy = testing::write_tls_policy_file(dir.path(), "policy.cnf", settings);
  auto run = testing::run_current_test_under_policy(policy, {{kPortVar, std::to_string((*server)->port())}});
  ::unsetenv("SSL_CERT_FILE");
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

struct ClientHalf {
  CoreError imap;
  CoreError smtp;
  SecurityRow row;
};

// The child half: IMAP's real connect path, an SMTP delivery and the overview's probe.
ClientHalf connect_everything() {
  vault_use_backend(std::make_shared<MemoryCredentials>());
  Account a = account_at(child_port());
  EXPECT_TRUE(vault_set(a.id, "heslo"));
  ClientHalf out;
  ::testing::internal::CaptureStderr();
  auto session = imap_connect(a);
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(session);
  if (!session) out.imap = session.error();
  // Nothing connected, so nothing is recorded.
  EXPECT_FALSE(tls_facts_lookup(tls_facts_key("imap", a.imap_host, a.imap_port)));

  BuiltMessage message{"Subject: x\r\n\r\nx\r\n", "ja@example.test", {"ty@example.test"}, {}, "<x@example.test>"};
  auto sent =
      smtp_connect({a.smtp_host, a.smtp_port, Security::ImplicitTls}, {"ja", "heslo", {SaslMechanism::Plain}}, message);
  EXPECT_FALSE(sent);
  if (!sent) out.smtp = sent.error();

  out.row =
      tls_verdict({"Pošta", "Prijímanie (IMAP) · ja@example.test", a.imap_host, a.imap_port, ProbeKind::ImapServer});
  return out;
}

TEST(TlsPolicyOfThisComputer, Tls13OnlyRefusesATls12Server) {
  if (!testing::in_policy_child()) return run_against_server("MinProtocol = TLSv1.3\n", TLS1_2_VERSION, "ec");

  // Every engine takes the policy's minimum, ours and the system library's alike.
  for (auto config : {shared_tls_client_config(), imap_tls_client_config(), default_tls_client_config(),
                      system_tls_client_config()}) {
    ASSERT_TRUE(config);
    EXPECT_EQ(SSL_CTX_get_min_proto_version(config->ssl_ctx()), TLS1_3_VERSION) << config->engine();
  }
  ClientHalf got = connect_everything();
  const std::string sentence = std::string(kPolicyLead) + "TLS 1.2, server ponúka najviac TLS 1.2 — ";
  EXPECT_EQ(got.imap.id, ErrorId::TlsPolicyRefused);
  EXPECT_EQ(got.imap.kind, CoreErrorKind::Imap);
  EXPECT_TRUE(core_error_display(got.imap).starts_with("IMAP: " + sentence)) << core_error_display(got.imap);
  // OpenSSL's words only in quotes after the sentence.
  EXPECT_TRUE(got.imap.text.ends_with("(„error:0A00042E:SSL routines::tlsv1 alert protocol version“)"))
      << got.imap.text;
  EXPECT_EQ(got.smtp.id, ErrorId::TlsPolicyRefused);
  EXPECT_TRUE(core_error_display(got.smtp).starts_with("SMTP: " + sentence)) << core_error_display(got.smtp);
  EXPECT_EQ(got.row.uroven, "chyba");
  EXPECT_TRUE(got.row.popis.starts_with(sentence)) << got.row.popis;
  EXPECT_EQ(got.row.detail, "error:0A00042E:SSL routines::tlsv1 alert protocol version");
  EXPECT_EQ(got.row.politika, "najmenej TLS 1.3");
}

TEST(TlsPolicyOfThisComputer, Level3RefusesAnRsa2048Key) {
  if (!testing::in_policy_child()) return run_against_server("CipherString = DEFAULT@SECLEVEL=3\n", 0, "rsa:2048");

  ClientHalf got = connect_everything();
  const std::string refused = std::string(kPolicyLead) + "kľúče slabšie ako RSA 3072 bitov (úroveň 3), server ponúka ";
  EXPECT_EQ(got.imap.id, ErrorId::TlsPolicyRefused);
  EXPECT_TRUE(core_error_display(got.imap).starts_with("IMAP: " + refused + "RSA 2048 bitov — "))
      << core_error_display(got.imap);
  // libcurl's words name the verifier's reason but not the key.
  EXPECT_EQ(got.smtp.id, ErrorId::TlsPolicyRefused);
  EXPECT_TRUE(core_error_display(got.smtp).starts_with("SMTP: " + refused + "slabší kľúč — "))
      << core_error_display(got.smtp);
  EXPECT_TRUE(got.row.popis.starts_with(refused + "RSA 2048 bitov")) << got.row.popis;
  EXPECT_EQ(got.row.politika, "úroveň zabezpečenia 3");
}

}  // namespace
}  // namespace tarvion
