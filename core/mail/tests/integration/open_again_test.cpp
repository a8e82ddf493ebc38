// The account's kept session against real Dovecot, Cyrus and GNU imap4d, behind a relay
// that can drop the connection: a re-opening sends no new LOGIN and no SELECT (counted on
// the wire), the other roads that only read share the session, a change logs in and out
// for itself, a connection dropped between uses is opened again once without a word, and
// a lease held for a scope logs out when it goes.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "mail/imap_client_append.hpp"
#include "mail/imap_mail_server.hpp"
#include "mail/imap_server_search.hpp"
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

// Each road after what came before it; the connections, LOGINs, SELECTs and LOGOUTs of
// the whole row.
TEST_P(OpenAgain, RoadsThatOnlyReadShareTheKeptSessionAndChangesLogInAndOutForThemselves) {
  constexpr size_t kAny = std::numeric_limits<size_t>::max();
  struct Road {
    const char* name;
    std::function<void(OpenAgain&, ImapMailServer&)> steps;
    size_t logins, selects, logouts;
  };
  const auto attachments = [](OpenAgain& t, ImapMailServer& server, uint32_t uid) {
    auto got = server.fetch_attachments(t.a, "INBOX", uid, 5);
    ASSERT_TRUE(got) << core_error_display(got.error());
    EXPECT_TRUE(got->empty());
  };
  const Road roads[] = {
      {"attachments after an opening",
       [&](OpenAgain& t, ImapMailServer& server) {
         ASSERT_NO_FATAL_FAILURE(t.open(server, 1));
         ASSERT_NO_FATAL_FAILURE(attachments(t, server, 1));
       },
       1, 1, 0},
      {"older headers and an opening after a re-sync",
       [](OpenAgain& t, ImapMailServer& server) {
         CachedFolder cached;
         {
           // New INBOX mail: the session goes on to the spam pass and logs out after it.
           auto first = server.resync_headers(t.a, "INBOX", 100, 0, cached, nullptr);
           ASSERT_TRUE(first) << core_error_display(first.error());
           ASSERT_EQ(first->fresh.size(), 3u);
           cached.uid_validity = first->uid_validity;
           for (const MessageSummary& m : first->fresh) cached.uids.insert(m.uid);
         }
         auto again = server.resync_headers(t.a, "INBOX", 100, 0, cached, nullptr);
         ASSERT_TRUE(again) << core_error_display(again.error());
         EXPECT_TRUE(again->fresh.empty());
         EXPECT_FALSE(again->session.usable()) << "nothing new: the owner keeps the session";
         auto older = server.older_headers(t.a, "INBOX", 3, 5);
         ASSERT_TRUE(older) << core_error_display(older.error());
         EXPECT_EQ(older->rows.size(), 2u);
         ASSERT_NO_FATAL_FAILURE(t.open(server, 1));
       },
       2, 3, 1},
      // ENABLE QRESYNC may go only before a SELECT: the opening's session stays the openings'.
      {"a sync between openings",
       [](OpenAgain& t, ImapMailServer& server) {
         ASSERT_NO_FATAL_FAILURE(t.open(server, 1));
         {
           auto synced = server.resync_headers(t.a, "INBOX", 100, 0, CachedFolder{}, nullptr);
           ASSERT_TRUE(synced) << core_error_display(synced.error());
           EXPECT_EQ(synced->fresh.size(), 3u);
         }
         ASSERT_NO_FATAL_FAILURE(t.open(server, 2));
       },
       2, 2, 1},
      {"the account search after an opening",
       [](OpenAgain& t, ImapMailServer& server) {
         ASSERT_NO_FATAL_FAILURE(t.open(server, 1));
         auto found = server.search_account(t.a, server_search_criteria(false, {}, {"Sprava"}, {}, {}));
         ASSERT_TRUE(found) << core_error_display(found.error());
         EXPECT_EQ(found->rows.size(), 3u);
         ASSERT_NO_FATAL_FAILURE(t.open(server, 2));
       },
       1, kAny, 0},
      {"attachments after the kept session was dropped",
       [&](OpenAgain& t, ImapMailServer& server) {
         ASSERT_NO_FATAL_FAILURE(t.open(server, 1));
         t.line->cut_open();
         ASSERT_NO_FATAL_FAILURE(attachments(t, server, 2));
         ASSERT_NO_FATAL_FAILURE(t.open(server, 3));
       },
       2, 2, 0},
      // Last: it takes UID 3 away.
      {"a deletion between openings",
       [](OpenAgain& t, ImapMailServer& server) {
         ASSERT_NO_FATAL_FAILURE(t.open(server, 1));
         const uint32_t gone[] = {3};
         auto deleted = server.delete_messages(t.a, "INBOX", gone);
         ASSERT_TRUE(deleted) << core_error_display(deleted.error());
         ASSERT_NO_FATAL_FAILURE(t.open(server, 2));
       },
       2, 2, 1},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    logins = selects = logouts = 0;
    const size_t connections = line->accepted();
    {
      ImapMailServer server(counting());
      ASSERT_NO_FATAL_FAILURE(road.steps(*this, server));
      // Every connection the relay saw, whichever part of the program made it, and the
      // logins the owner made: one and the same.
      EXPECT_EQ(line->accepted() - connections, road.logins);
      EXPECT_EQ(logins, road.logins);
      if (road.selects != kAny) {
        EXPECT_EQ(selects, road.selects);
      }
      EXPECT_EQ(logouts, road.logouts);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, OpenAgain, ::testing::Values("dovecot", "cyrus", "imap4d"));

}  // namespace
}  // namespace tarvion
