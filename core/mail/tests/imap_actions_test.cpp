// Deleting chosen messages and emptying a folder, command by command against scripted
// server replies.
#include <gtest/gtest.h>

#include "mail/imap_client_delete.hpp"
#include "mail/imap_client_folders.hpp"
#include "mail/imap_client_empty.hpp"
#include "mail/tests/imap_script.hpp"

namespace tarvion {
namespace {

// Without UIDPLUS the message another client marked \Deleted (UID 5) loses its mark for
// the expunge and has it back after; UID 7, which a search named but a FETCH shows
// unmarked, is left alone.
TEST(DeleteChosen, UidExpungeOfExactlyThoseWithUidplusPlainExpungeWithout) {
  struct Row {
    const char* caps;
    const char* expunge_replies;
    const char* expunge_lines;
  } rows[] = {
      {"* CAPABILITY IMAP4rev1 UIDPLUS MOVE\r\n", "* 1 EXPUNGE\r\na3 OK\r\n", "a3 UID EXPUNGE 1:3,9\r\n"},
      {"* CAPABILITY IMAP4rev1\r\n",
       "* SEARCH 1 2 3 5 7 9\r\na3 OK\r\n* 4 FETCH (UID 5 FLAGS (\\Deleted))\r\n* 5 FETCH (UID 7 FLAGS ())\r\na4 OK\r\n"
       "a5 OK\r\n* 1 EXPUNGE\r\na6 OK\r\na7 OK\r\n",
       "a3 UID SEARCH DELETED\r\na4 UID FETCH 5,7 (UID FLAGS)\r\na5 UID STORE 5 -FLAGS.SILENT (\\Deleted)\r\n"
       "a6 EXPUNGE\r\na7 UID STORE 5 +FLAGS.SILENT (\\Deleted)\r\n"},
  };
  for (const Row& r : rows) {
    auto sc = testing::scripted_session(std::string("* 1 FETCH (FLAGS (\\Deleted))\r\na1 OK\r\n") + r.caps +
                                        "a2 OK\r\n" + r.expunge_replies);
    std::vector<uint32_t> uids = {3, 1, 2, 2, 9};
    auto done = session_delete_uids(sc.session, uids);
    ASSERT_TRUE(done) << core_error_display(done.error());
    EXPECT_EQ(sc.written(),
              std::string("a1 UID STORE 1:3,9 +FLAGS (\\Deleted)\r\na2 CAPABILITY\r\n") + r.expunge_lines);
  }
}

TEST(DeleteChosen, RefusedStoreStopsBeforeAnyExpunge) {
  auto sc = testing::scripted_session("a1 NO [CANNOT] read-only\r\n");
  std::vector<uint32_t> uids = {4};
  auto done = session_delete_uids(sc.session, uids);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind, CoreErrorKind::Imap);
  EXPECT_EQ(sc.written(), "a1 UID STORE 4 +FLAGS (\\Deleted)\r\n");
}

TEST(EmptyFolder, CommandsByWayAndCount) {
  struct Row {
    const char* name;
    std::optional<std::string> trash;
    std::string replies;
    std::string written;  // after the SELECT
    uint32_t count;
  } rows[] = {
      {"for good: 1:N, never 1:*", std::nullopt,
       "* 3 EXISTS\r\na1 OK\r\na2 OK\r\n* 1 EXPUNGE\r\n* 1 EXPUNGE\r\n* 1 EXPUNGE\r\na3 OK\r\n",
       "a2 STORE 1:3 +FLAGS (\\Deleted)\r\na3 EXPUNGE\r\n", 3},
      {"move", "Kôš", "* 2 EXISTS\r\na1 OK\r\na2 OK\r\n", "a2 MOVE 1:* \"" + encode_folder_name("Kôš") + "\"\r\n", 2},
      // No MOVE, and a message arrives after the COPY: it is number 4, outside 1:3.
      {"no MOVE, mail arriving mid-way", "Trash",
       "* 3 EXISTS\r\na1 OK\r\na2 BAD unknown command\r\n* 4 EXISTS\r\na3 OK\r\na4 OK\r\n* 1 EXPUNGE\r\na5 OK\r\n",
       "a2 MOVE 1:* \"Trash\"\r\na3 COPY 1:3 \"Trash\"\r\na4 STORE 1:3 +FLAGS (\\Deleted)\r\na5 EXPUNGE\r\n", 3},
      {"empty folder", "Trash", "* 0 EXISTS\r\na1 OK\r\n", "", 0},
      {"no EXISTS in the reply", std::nullopt, "* FLAGS (\\Seen)\r\na1 OK [READ-WRITE] done\r\n", "", 0},
  };
  for (const Row& r : rows) {
    auto sc = testing::scripted_session(r.replies);
    auto n = session_empty_folder(sc.session, "INBOX", r.trash);
    ASSERT_TRUE(n) << r.name << ": " << core_error_display(n.error());
    EXPECT_EQ(*n, r.count) << r.name;
    EXPECT_EQ(sc.written(), "a1 SELECT \"INBOX\"\r\n" + r.written) << r.name;
  }
}

TEST(EmptyFolder, BadNamesAreRefusedBeforeTheyReachTheServer) {
  auto sc = testing::scripted_session("");
  auto n = session_empty_folder(sc.session, "Ko\nš", std::nullopt);
  ASSERT_FALSE(n);
  EXPECT_EQ(sc.written(), "");

  // MOVE cannot carry the name, and the long way's check refuses it too.
  auto sc2 = testing::scripted_session("* 2 EXISTS\r\na1 OK\r\n");
  auto m = session_empty_folder(sc2.session, "INBOX", std::string("Tr\nash"));
  ASSERT_FALSE(m);
  EXPECT_EQ(core_error_display(m.error()), "neplatný názov priečinka: \"Tr\\nash\"");
  EXPECT_EQ(sc2.written(), "a1 SELECT \"INBOX\"\r\n");
}

}  // namespace
}  // namespace tarvion
