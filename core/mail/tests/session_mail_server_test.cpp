#include <gtest/gtest.h>

#include "mail/session_mail_server.hpp"
#include "mail/tests/fake_mail_server.hpp"
#include "mail/tests/imap_script.hpp"

namespace tarvion {
namespace {

// The pass reads the Sent folder between the sync's SELECT and the candidates' fetch: the
// fetch selects the INBOX again and still knows the sizes the header fetch read there, so
// it asks for no sizes and leaves the large message out. The flag goes on the selected
// INBOX at once; another account's step goes to the one-shot server.
TEST(SessionMailServer, SelectsAsNeededAndKeepsTheSizesOfItsFolder) {
  const std::string source = "From: a@b.sk\r\nSubject: x\r\n\r\nAhoj\r\n";
  auto sc = testing::scripted_session("* 0 EXISTS\r\na1 OK\r\n"
                                      "* 9 EXISTS\r\na2 OK [READ-WRITE]\r\n"
                                      "* 1 FETCH (UID 5 BODY[] {" + std::to_string(source.size()) + "}\r\n" +
                                      source + ")\r\na3 OK\r\n"
                                      "a4 OK\r\n");
  testing::FakeMailServer one_shot;
  Account mine, other;
  mine.id = "acc";
  other.id = "druhy";
  const uint32_t both[] = {5, 6};
  {
    SessionMailServer server(std::move(sc.session), "acc", "INBOX", KnownSizes{{5, 40}, {6, 5000}}, one_shot);
    auto blocks = server.recipient_headers(mine, "Sent");
    ASSERT_TRUE(blocks) << core_error_display(blocks.error());
    auto details = server.fetch_details(mine, "INBOX", both, 1000);
    ASSERT_TRUE(details) << core_error_display(details.error());
    ASSERT_EQ(details->size(), 1u);
    EXPECT_EQ((*details)[0].uid, 5u);
    EXPECT_TRUE(server.set_flagged(mine, "INBOX", 5, true));
    EXPECT_TRUE(server.move_messages(other, "INBOX", both, "Junk"));
  }
  EXPECT_EQ(sc.written(),
            "a1 SELECT \"Sent\"\r\n"
            "a2 SELECT \"INBOX\"\r\n"
            "a3 UID FETCH 5 (UID BODY.PEEK[])\r\n"
            "a4 UID STORE 5 +FLAGS (\\Flagged)\r\n"
            "a5 LOGOUT\r\n");
  EXPECT_EQ(one_shot.calls, std::vector<std::string>{"move INBOX 5,6 -> Junk"});
}

}  // namespace
}  // namespace tarvion
