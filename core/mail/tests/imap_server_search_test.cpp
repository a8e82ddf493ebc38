/*
 * Checks how search fields become IMAP criteria and how a search runs over a session with canned
 * replies. The folder tests give session_search_folder a script, then compare the exact commands
 * it wrote and the rows it returned. The script answers tagged commands in order from a1, the
 * SELECT, so an added or dropped command shifts every later tag.
 */
#include "mail/imap_server_search.hpp"

#include <gtest/gtest.h>

#include "mail/imap_client_sync.hpp"
#include "mail/tests/imap_script.hpp"

namespace tarvion {
namespace {

TEST(ServerCriteria, OrderQuotingAndDates) {
  // The sender is trimmed before quoting, and each word gets its own TEXT key, which IMAP joins
  // with AND.
  auto c = server_search_criteria(true, std::string(" Ján "), {"faktúra", "a\"b\\c"}, std::string("2024-03-01"),
                                  std::string("2024-03-31"));
  // BEFORE carries the given day unchanged, and in IMAP it leaves out messages of that day.
  EXPECT_EQ(criteria_text(c), "UNSEEN FROM \"Ján\" TEXT \"faktúra\" TEXT \"a\\\"b\\\\c\" SINCE 01-Mar-2024 "
                              "BEFORE 31-Mar-2024");
  // A blank sender and a date not in year-month-day form are dropped, which leaves no criteria.
  EXPECT_EQ(criteria_text(server_search_criteria(false, std::string("  "), {}, std::string("1.3.2024"), std::nullopt)),
            "");
  // The tab and the DEL byte each become a space; the hex escape ends at z, which is no hex digit.
  EXPECT_EQ(criteria_text(server_search_criteria(false, std::nullopt, {"x\ty\x7fz"}, std::nullopt, std::nullopt)),
            "TEXT \"x y z\"");
  EXPECT_FALSE(criteria_have_line_break(c));
  EXPECT_TRUE(criteria_have_line_break(server_search_criteria(false, std::string("a\nb"), {}, {}, {})));
  EXPECT_TRUE(criteria_have_line_break(server_search_criteria(false, {}, {"a\rb"}, {}, {})));
}

const std::string kHeaders =
    "From: =?UTF-8?Q?J=C3=A1n_Nov=C3=A1k?= <jan@firma.sk>\r\nSubject: =?UTF-8?Q?Fakt=C3=BAra?=\r\n"
    "Date: Tue, 5 Mar 2024 10:20:30 +0100\r\nContent-Type: multipart/mixed; boundary=x\r\n"
    "Message-ID:  <m7@firma.sk> \r\nIn-Reply-To: <koren@firma.sk>\r\n\r\n";

std::string fetch_reply(uint32_t uid, const std::string& headers) {
  return "* 1 FETCH (UID " + std::to_string(uid) + " FLAGS (\\Seen) RFC822.SIZE 1234 BODY[HEADER.FIELDS (FROM " +
         "SUBJECT DATE CONTENT-TYPE MESSAGE-ID IN-REPLY-TO REFERENCES)] {" + std::to_string(headers.size()) +
         "}\r\n" + headers + ")\r\n";
}

TEST(ServerSearchFolder, RefusedCharsetIsRetriedWithoutIt) {
  auto sc = testing::scripted_session("* 3 EXISTS\r\na1 OK\r\n"
                                      "+ ok\r\na2 NO [BADCHARSET (US-ASCII)] unsupported charset\r\n"
                                      "+ ok\r\n* SEARCH 7 5\r\na3 OK\r\n" +
                                      fetch_reply(7, kHeaders) + "* 2 FETCH (FLAGS ())\r\n" +
                                      fetch_reply(5, "garbage without fields\r\n\r\n") + "a4 OK\r\n");
  // The accented letter takes two bytes in UTF-8, so the name goes out as a four-byte literal,
  // {4}.
  auto c = server_search_criteria(false, std::string("Ján"), {}, {}, {});
  bool without_charset = false;
  auto rows = session_search_folder(sc.session, "acc", "Arch&AO0-v", c, &without_charset);
  ASSERT_TRUE(rows) << core_error_display(rows.error()) << "\n" << sc.written();
  EXPECT_TRUE(without_charset);
  EXPECT_EQ(sc.written(), "a1 SELECT \"Arch&AO0-v\"\r\n"
                          "a2 UID SEARCH CHARSET UTF-8 FROM {4}\r\nJán\r\n"
                          "a3 UID SEARCH FROM {4}\r\nJán\r\n"
                          "a4 UID FETCH 5,7 " + std::string(kHeaderFetchItems) + "\r\n");
  // Three records arrive but one row results: the record without a UID and the one whose block
  // holds no fields are left out.
  ASSERT_EQ(rows->size(), 1u);
  const auto& m = (*rows)[0];
  EXPECT_EQ(m.account_id, "acc");
  EXPECT_EQ(m.folder, "Arch&AO0-v");
  EXPECT_EQ(m.uid, 7u);
  EXPECT_EQ(m.subject, "Faktúra");
  EXPECT_EQ(m.from_name, "Ján Novák");
  EXPECT_EQ(m.from_email, "jan@firma.sk");
  EXPECT_EQ(m.date, "2024-03-05T09:20:30+00:00");
  EXPECT_TRUE(m.seen);
  EXPECT_EQ(m.snippet, "");
  EXPECT_EQ(m.size, 1234u);
  EXPECT_TRUE(m.has_attachments);
  EXPECT_EQ(m.message_id, "m7@firma.sk");
  EXPECT_EQ(m.thread_id, "koren@firma.sk");
}

TEST(ServerSearchFolder, AsciiCriteriaAndOnlyTheHighestHundred) {
  std::string hits = "* SEARCH";
  // Hits come highest first, yet the fetch names them ascending; 250 - 100 + 1 makes 151 the
  // lowest UID kept.
  for (int u = 250; u >= 1; --u) hits += " " + std::to_string(u);
  auto sc = testing::scripted_session("* 250 EXISTS\r\na1 OK\r\n" + hits + "\r\na2 OK\r\na3 OK\r\n");
  auto rows = session_search_folder(sc.session, "acc", "INBOX",
                                    server_search_criteria(true, std::nullopt, {"faktura"}, {}, {}));
  ASSERT_TRUE(rows);
  std::string set;
  for (int u = 151; u <= 250; ++u) set += (set.empty() ? "" : ",") + std::to_string(u);
  EXPECT_EQ(sc.written(), "a1 SELECT \"INBOX\"\r\na2 UID SEARCH UNSEEN TEXT \"faktura\"\r\na3 UID FETCH " + set + " " +
                              std::string(kHeaderFetchItems) + "\r\n");
}

// The search is sent even at 0 EXISTS, but no hits must end it there, since UID FETCH needs at
// least one UID.
TEST(ServerSearchFolder, NoHitsNoFetch) {
  auto sc = testing::scripted_session("* 0 EXISTS\r\na1 OK\r\n* SEARCH\r\na2 OK\r\n");
  auto rows = session_search_folder(sc.session, "acc", "INBOX", server_search_criteria(true, {}, {}, {}, {}));
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->empty());
  EXPECT_EQ(sc.written(), "a1 SELECT \"INBOX\"\r\na2 UID SEARCH UNSEEN\r\n");
}

}  // namespace
}  // namespace tarvion
