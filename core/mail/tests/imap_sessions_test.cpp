// The owner of the accounts' sessions, through ImapMailServer over scripted servers: the
// lease a use case holds, the kept session of the openings, its drop and its idle end.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

#include "mail/imap_mail_server.hpp"
#include "mail/tests/imap_script.hpp"

namespace tarvion {
namespace {

const std::string kSource = "From: a@b.sk\r\nSubject: x\r\n\r\nAhoj\r\n";

std::string body_reply(const std::string& tag, uint32_t uid) {
  return "* 1 FETCH (UID " + std::to_string(uid) + " BODY[] {" + std::to_string(kSource.size()) + "}\r\n" + kSource +
         ")\r\n" + tag + " OK\r\n";
}

// The servers the logins meet, in order; a login beyond them fails.
struct Logins {
  std::deque<testing::ScriptedSession> servers;
  std::vector<std::shared_ptr<imap::MemoryStreamState>> met;
  ImapSessions::Connect connect() {
    return [this](const Account&) -> Result<imap::ImapSession> {
      if (servers.empty()) return fail(other_error("no server"));
      met.push_back(servers.front().state);
      auto s = std::move(servers.front().session);
      servers.pop_front();
      return s;
    };
  }
};

Account account(const char* id) {
  Account a;
  a.id = id;
  return a;
}

// The pass reads the Sent folder between the sync's SELECT and the candidates' fetch: the
// fetch selects the INBOX again and still knows the sizes the header fetch read there, so
// it asks for no sizes and leaves the large message out; the flag goes on the selected
// INBOX at once. Another thread's step of the same account logs in and out on its own;
// the held session logs out when its scope ends.
TEST(ImapSessions, AHeldLeaseServesItsThreadAloneAndLogsOutWhenItsScopeEnds) {
  auto held = testing::scripted_session(
      "* 0 EXISTS\r\na1 OK\r\n"
      "* 9 EXISTS\r\na2 OK [READ-WRITE]\r\n" +
      body_reply("a3", 5) + "a4 OK\r\n* BYE\r\na5 OK\r\n");
  Logins logins;
  logins.servers.push_back(testing::scripted_session("* 9 EXISTS\r\na1 OK [READ-WRITE]\r\na2 OK\r\na3 OK\r\n"));
  ImapMailServer server(logins.connect());
  const Account mine = account("acc");
  const uint32_t both[] = {5, 6};
  {
    const HeldLease scope =
        server.hold(SessionLease(std::move(held.session), "acc", {"INBOX", "INBOX", {{5, 40}, {6, 5000}}, {}}));
    auto blocks = server.recipient_headers(mine, "Sent");
    ASSERT_TRUE(blocks) << core_error_display(blocks.error());
    auto details = server.fetch_details(mine, "INBOX", both, 1000);
    ASSERT_TRUE(details) << core_error_display(details.error());
    ASSERT_EQ(details->size(), 1u);
    EXPECT_EQ((*details)[0].uid, 5u);
    EXPECT_TRUE(server.set_flagged(mine, "INBOX", 5, true));
    std::thread([&] { EXPECT_TRUE(server.set_seen(mine, "INBOX", 6, true)); }).join();
    EXPECT_EQ(held.written().find("LOGOUT"), std::string::npos);
  }
  EXPECT_EQ(held.written(),
            "a1 SELECT \"Sent\"\r\n"
            "a2 SELECT \"INBOX\"\r\n"
            "a3 UID FETCH 5 (UID BODY.PEEK[])\r\n"
            "a4 UID STORE 5 +FLAGS (\\Flagged)\r\n"
            "a5 LOGOUT\r\n");
  ASSERT_EQ(logins.met.size(), 1u);
  EXPECT_EQ(logins.met[0]->written, "a1 SELECT \"INBOX\"\r\na2 UID STORE 6 +FLAGS (\\Seen)\r\na3 LOGOUT\r\n");
}

// Openings over the kept session: a re-opening neither logs in nor selects again; a
// session the server closed meanwhile is opened again once, silently; a second drop in a
// row is said.
TEST(ImapSessions, OpeningsReuseTheKeptSessionAndADroppedOneIsOpenedAgainOnce) {
  Logins logins;
  logins.servers.push_back(testing::scripted_session("* 9 EXISTS\r\na1 OK [READ-WRITE]\r\n" + body_reply("a2", 7) +
                                                     body_reply("a3", 7) + "* BYE Disconnected for inactivity\r\n"));
  logins.servers.push_back(testing::scripted_session("* 9 EXISTS\r\na1 OK [READ-WRITE]\r\n" + body_reply("a2", 8)));
  logins.servers.push_back(testing::scripted_session(""));
  ImapMailServer server(logins.connect());
  const Account a = account("acc");
  for (uint32_t uid : {7u, 7u, 8u}) {
    auto opened = server.fetch_body(a, "INBOX", uid, false);
    ASSERT_TRUE(opened) << core_error_display(opened.error());
    EXPECT_EQ(opened->uid, uid);
  }
  ASSERT_EQ(logins.met.size(), 2u);
  EXPECT_EQ(logins.met[0]->written,
            "a1 SELECT \"INBOX\"\r\na2 UID FETCH 7 (UID BODY[])\r\na3 UID FETCH 7 (UID BODY[])\r\n"
            "a4 UID FETCH 8 (UID BODY[])\r\n");
  EXPECT_EQ(logins.met[1]->written, "a1 SELECT \"INBOX\"\r\na2 UID FETCH 8 (UID BODY[])\r\n");
  // The second session drops too, and so does the one opened for it: said, not retried again.
  EXPECT_FALSE(server.fetch_body(a, "INBOX", 9, false));
  EXPECT_EQ(logins.met.size(), 3u);
}

// A kept session unused for the idle limit logs out, and the next opening logs in anew;
// one used within the limit is kept.
TEST(ImapSessions, AKeptSessionEndsAfterTheIdleLimit) {
  auto now = std::chrono::steady_clock::time_point{};
  Logins logins;
  logins.servers.push_back(testing::scripted_session("* 9 EXISTS\r\na1 OK\r\n" + body_reply("a2", 7) +
                                                     body_reply("a3", 7) + "* BYE\r\na4 OK\r\n"));
  logins.servers.push_back(testing::scripted_session("* 9 EXISTS\r\na1 OK\r\n" + body_reply("a2", 7)));
  ImapMailServer server(logins.connect(), std::chrono::minutes(2), [&] { return now; });
  const Account a = account("acc");
  ASSERT_TRUE(server.fetch_body(a, "INBOX", 7, true));
  now += std::chrono::seconds(119);
  ASSERT_TRUE(server.fetch_body(a, "INBOX", 7, true));
  EXPECT_EQ(logins.met.size(), 1u);
  now += std::chrono::minutes(2);
  ASSERT_TRUE(server.fetch_body(a, "INBOX", 7, true));
  ASSERT_EQ(logins.met.size(), 2u);
  EXPECT_TRUE(logins.met[0]->written.ends_with("a4 LOGOUT\r\n"));
}

}  // namespace
}  // namespace tarvion
