// Openings of messages over the account's kept session against real Dovecot, Cyrus and
// GNU imap4d, behind a relay that can drop the connection: a re-opening sends no new
// LOGIN and no SELECT (counted on the wire), a connection dropped between openings is
// opened again once without a word, and a lease held for a scope logs out when it goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mail/imap_client_append.hpp"
#include "mail/imap_mail_server.hpp"
#include "mail/tests/imap_fixture.hpp"
#include "support/tcp_relay.hpp"

namespace tarvion {
namespace {

struct OpenAgain : ::testing::TestWithParam<const char*> {
  std::unique_ptr<testing::Peer> peer;
  std::unique_ptr<testing::TcpRelay> line;
  Account a;
  size_t logins = 0, selects = 0, logouts = 0, byes = 0;

  void SetUp() override {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    peer = std::make_unique<testing::Peer>(GetParam());
    ASSERT_TRUE(peer->ok());
    ::setenv("SSL_CERT_FILE", peer->get("CA_FILE").c_str(), 1);
    {
      auto first = testing::plain_session(*peer);
      ASSERT_TRUE(imap::imap_select(first, "INBOX"));  // imap4d makes it at its first selection
    }
    {
      // From a session that has not selected it: imap4d loses mail appended to the folder
      // a session has selected.
      auto filler = testing::plain_session(*peer);
      for (int i = 1; i <= 3; ++i) {
        std::string raw = testing::seed_message("Sprava " + std::to_string(i));
        for (size_t at = 0; (at = raw.find('\n', at)) != std::string::npos; at += 2) raw.replace(at, 1, "\r\n");
        Status added = session_append_seen(filler, "INBOX", raw);  // Cyrus takes CR LF lines only
        ASSERT_TRUE(added) << core_error_display(added.error());
      }
    }
    line = std::make_unique<testing::TcpRelay>(static_cast<uint16_t>(peer->port("IMAPS_PORT")));
    ASSERT_TRUE(line->ok());
    a.id = "6f1c2a7e-1b2c-4d3e-8f90-0a1b2c3d4e5f";
    a.email = "tarvion@example.test";
    a.imap_host = "127.0.0.1";
    a.imap_port = line->port();
    a.imap_security = Security::ImplicitTls;
    a.username = peer->get("USER");
    a.auth = "heslo";
    ASSERT_TRUE(vault_set(a.id, peer->get("PASSWORD")));
  }
  void TearDown() override {
    line.reset();
    peer.reset();
    ::unsetenv("SSL_CERT_FILE");
  }

  // imap_connect with its session's commands counted on the wire.
  ImapSessions::Connect counting() {
    return [this](const Account& account) {
      auto s = imap_connect(account);
      if (!s) return s;
      ++logins;
      s->set_trace([this](imap::TraceDirection d, std::string_view text) {
        if (d == imap::TraceDirection::Sent && text.find(" SELECT ") != std::string_view::npos) ++selects;
        if (d == imap::TraceDirection::Sent && text.find(" LOGOUT") != std::string_view::npos) ++logouts;
        if (d == imap::TraceDirection::Received && text.starts_with("* BYE")) ++byes;
      });
      return s;
    };
  }

  void open(ImapMailServer& server, uint32_t uid) {
    auto opened = server.fetch_body(a, "INBOX", uid, true);
    ASSERT_TRUE(opened) << core_error_display(opened.error());
    EXPECT_EQ(opened->subject, "Sprava " + std::to_string(uid));
  }
};

TEST_P(OpenAgain, ReopeningsNeitherLogInNorSelectAndADroppedConnectionIsOpenedAgainOnce) {
  ImapMailServer server(counting());
  for (uint32_t uid : {1u, 2u, 1u}) ASSERT_NO_FATAL_FAILURE(open(server, uid));
  EXPECT_EQ(logins, 1u);
  EXPECT_EQ(selects, 1u);
  line->cut_open();
  ASSERT_NO_FATAL_FAILURE(open(server, 3));
  EXPECT_EQ(logins, 2u);
  EXPECT_EQ(selects, 2u);
  ASSERT_NO_FATAL_FAILURE(open(server, 2));
  EXPECT_EQ(logins, 2u);
  EXPECT_EQ(logouts, 0u);
}

TEST_P(OpenAgain, ALeaseHeldForItsScopeLogsOutWhenItGoes) {
  ImapMailServer server(counting());
  {
    auto lease = server.sessions().lease(a);
    ASSERT_TRUE(lease) << core_error_display(lease.error());
    const HeldLease scope = server.hold(std::move(*lease));
    EXPECT_TRUE(server.set_flagged(a, "INBOX", 1, true));
    EXPECT_TRUE(server.set_seen(a, "INBOX", 2, true));
    ASSERT_NO_FATAL_FAILURE(open(server, 3));
    EXPECT_EQ(logouts, 0u);
  }
  EXPECT_EQ(logins, 1u);
  EXPECT_EQ(selects, 1u);
  EXPECT_EQ(logouts, 1u);
  EXPECT_EQ(byes, 1u);  // the server's answer to it was read
  auto s = testing::plain_session(*peer);
  ASSERT_TRUE(imap::imap_select(s, "INBOX"));
  auto flagged = imap::session_uid_search(s, "FLAGGED");
  ASSERT_TRUE(flagged);
  EXPECT_EQ(*flagged, std::set<uint32_t>{1});
}

INSTANTIATE_TEST_SUITE_P(Peers, OpenAgain, ::testing::Values("dovecot", "cyrus", "imap4d"));

}  // namespace
}  // namespace tarvion
