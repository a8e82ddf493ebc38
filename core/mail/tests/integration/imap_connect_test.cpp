// Connecting and logging in against a real Dovecot: implicit TLS, STARTTLS, a refused
// password, and the fallback to the system TLS library in front of the same server.
#include "mail/tests/imap_fixture.hpp"
#include "tls/tests/tls_fixture.hpp"
#include "support/policy_child.hpp"
#include "support/refusing_port.hpp"
#include "mail/imap_client_messages.hpp"
#include "tls/tls_facts.hpp"
#include "tls/testing/policy_file.hpp"
#include "tls/testing/tls_test_server.hpp"

namespace tarvion {
namespace {

using testing::DovecotFixture;

class ImapConnect : public DovecotFixture {};

TEST_F(ImapConnect, ImplicitTlsAndStarttlsRecordTheOwnClient) {
  start();
  for (Security sec : {Security::ImplicitTls, Security::Starttls}) {
    SCOPED_TRACE(std::string(security_text(sec)));
    Account a = account(sec);
    auto s = imap_connect(a);
    ASSERT_TRUE(s) << core_error_display(s.error());
    EXPECT_EQ(s->tag(), 1u);  // LOGIN was a1
    EXPECT_TRUE(imap::imap_select(*s, "INBOX"));
    EXPECT_TRUE(imap_logout(*s));
    auto facts = tls_facts_lookup(tls_facts_key("imap", a.imap_host, a.imap_port));
    ASSERT_TRUE(facts);
    EXPECT_EQ(*facts, (TlsFacts{"TLSv1_3", "X25519", "tarvion"}));
  }
}

TEST_F(ImapConnect, WrongPasswordIsTheServersRefusal) {
  start();
  ASSERT_TRUE(vault_set(kAccountId, "zle-heslo"));
  auto s = imap_connect(account());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, CoreErrorKind::Imap);
  EXPECT_EQ(s.error().id, ErrorId::LoginRefused);
  EXPECT_TRUE(core_error_display(s.error()).starts_with("IMAP: server odmietol prihlásenie — ")) << core_error_display(s.error());
  // The facts were recorded before the login failed.
  EXPECT_TRUE(tls_facts_lookup(tls_facts_key("imap", "127.0.0.1", account().imap_port)));
}

// The second user's password has non-ASCII letters: it has to travel as a literal.
TEST_F(ImapConnect, NonAsciiPasswordLogsIn) {
  start();
  Account a = account(Security::Starttls);
  a.username = peer().get("USER2");
  ASSERT_TRUE(vault_set(a.id, peer().get("PASSWORD2")));
  auto s = imap_connect(a);
  ASSERT_TRUE(s) << core_error_display(s.error());
  EXPECT_TRUE(imap_check_login(a));
}

TEST_F(ImapConnect, MissingPasswordIsTheVaultsError) {
  start();
  ASSERT_TRUE(vault_remove(kAccountId));
  auto s = imap_connect(account());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, CoreErrorKind::Keyring);
}

// A TLS front that only speaks finite-field Diffie-Hellman: our own client offers
// elliptic-curve groups only and cannot agree, the system library can where this computer's
// policy allows those groups. The policy is the test's own: the client half runs in a child
// under one that does (a machine's may forbid them, as crypto policies often do).
TEST_F(ImapConnect, ServerOurClientCannotReachGoesThroughTheSystemLibrary) {
  constexpr const char* kPortVar = "TARVION_TEST_FRONT_PORT";
  constexpr const char* kUserVar = "TARVION_TEST_IMAP_USER";
  constexpr const char* kPasswordVar = "TARVION_TEST_IMAP_PASSWORD";
  if (!testing::in_policy_child()) {
    start();
    testing::TlsTestServerOptions o;
    std::filesystem::path ca = std::filesystem::path(peer().get("CA_FILE")).parent_path();
    o.cert_chain_file = (ca / "server-chain.pem").string();
    o.key_file = (ca / "server.key").string();
    o.groups = "ffdhe2048";
    o.handler = testing::forward_handler(static_cast<uint16_t>(peer().port("IMAP_PORT")));
    auto front = testing::TlsTestServer::start(std::move(o));
    ASSERT_TRUE(front) << front.error().text;
    testing::TempDir dir{"policy"};
    auto policy =
        testing::write_tls_policy_file(dir.path(), "ffdhe.cnf", "Groups = X25519:P-256:ffdhe2048:ffdhe3072\n");
    auto run = testing::run_current_test_under_policy(policy, {{kPortVar, std::to_string((*front)->port())},
                                                               {kUserVar, peer().get("USER")},
                                                               {kPasswordVar, peer().get("PASSWORD")}});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return;
  }

  // The child: SSL_CERT_FILE, the peer's authority, came from the parent.
  const std::string password = std::getenv(kPasswordVar);
  Account a;
  a.id = kAccountId;
  a.email = "tarvion@example.test";
  a.imap_host = "127.0.0.1";
  a.imap_port = static_cast<uint16_t>(std::atoi(std::getenv(kPortVar)));
  a.imap_security = Security::ImplicitTls;
  a.username = std::getenv(kUserVar);
  a.auth = "heslo";
  ASSERT_TRUE(vault_set(a.id, password));
  for (int round = 0; round < 2; ++round) {
    ::testing::internal::CaptureStderr();
    auto s = imap_connect(a);
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s) << core_error_display(s.error());
    EXPECT_TRUE(imap_logout(*s));
    // Every connection tries the own client first again.
    EXPECT_TRUE(err.starts_with("IMAP 127.0.0.1: naše TLS zlyhalo (")) << err;
    EXPECT_TRUE(err.ends_with("), skúšam systémové\n")) << err;
    EXPECT_EQ(err.find(password), std::string::npos);
    auto facts = tls_facts_lookup(tls_facts_key("imap", a.imap_host, a.imap_port));
    ASSERT_TRUE(facts);
    EXPECT_EQ(*facts, (TlsFacts{"", "", "system"}));
  }
}

TEST_F(ImapConnect, UnreachableHostIsTriedTwiceAndAnswersTheSecondError) {
  start();
  testing::RefusingPort refusing;
  const uint16_t port = refusing.port();
  Account a = account();
  a.imap_port = port;
  ::testing::internal::CaptureStderr();
  auto s = imap_connect(a);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(s);
  // The network's fault, said so: a refused connection is no file's.
  const std::string refused =
      "server neodpovedá (spojenie odmietol) — skús to znova neskôr; ak sa to opakuje, skontroluj adresu a port servera („Connection refused (os error 111)“)";
  EXPECT_EQ(core_error_display(s.error()), refused);
  EXPECT_EQ(err, "IMAP 127.0.0.1: naše TLS zlyhalo (" + refused + "), skúšam systémové\n");
}

}  // namespace
}  // namespace tarvion
