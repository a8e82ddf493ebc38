/*
 * Runs the session-level IMAP steps (move, search by Message-ID, flag, expunge, append) against
 * replies written out in advance, and compares the parsed result and, in most cases, the exact
 * bytes the client sent. A script is handed over whole before the first command, so its tags a1,
 * a2 and so on must follow the order in which the client sends; a change in that order breaks the
 * script as well as the expected text. The later tests need no session: they check folder-name
 * quoting, the choice of the Sent folder and the numbering of attachments in a parsed MIME
 * message.
 */
#include <gtest/gtest.h>

#include "mail/send_message.hpp"
#include <gmime/gmime.h>

#include "mail/tests/imap_script.hpp"
#include "mail/imap_client_append.hpp"
#include "mail/imap_client_messages.hpp"
#include "analysis/mime_message.hpp"

namespace tarvion {
namespace {

// MOVE answered with BAD falls back to COPY, then the \Deleted mark, then a look at the
// capabilities. UIDPLUS lets the expunge name UIDs 7 and 9. Without it a plain EXPUNGE removes
// whatever is marked in the folder, so the client first searches for DELETED; here that names just
// 7 and 9, the picked ones.
TEST(MoveFallback, UidExpungeWithUidplusPlainExpungeWithout) {
  struct Row {
    const char* caps;
    const char* expunge_reply;
    const char* expunge_line;
  } rows[] = {
      {"* CAPABILITY IMAP4rev1 UIDPLUS\r\n", "* 3 EXPUNGE\r\na5 OK\r\n", "a5 UID EXPUNGE 7,9\r\n"},
      {"* CAPABILITY IMAP4rev1\r\n", "* SEARCH 7 9\r\na5 OK\r\n* 3 EXPUNGE\r\n* 1 EXPUNGE\r\na6 OK\r\n",
       "a5 UID SEARCH DELETED\r\na6 EXPUNGE\r\n"},
  };
  for (const Row& r : rows) {
    // The rows part at the fourth command: `caps` is the untagged data ahead of its "a4 OK", and
    // `expunge_reply` answers from a5 on, with one command in the first row and two in the second.
    auto sc = testing::scripted_session(std::string("a1 BAD unknown command\r\na2 OK copied\r\n* 3 FETCH (FLAGS (\\Deleted))\r\na3 OK\r\n") +
                r.caps + "a4 OK\r\n" + r.expunge_reply);
    std::vector<uint32_t> uids = {7, 9};
    auto moved = session_move_uids(sc.session, uids, "Archív");
    ASSERT_TRUE(moved) << core_error_display(moved.error());
    // Folder names travel in modified UTF-7: í is U+00ED, which becomes &AO0- between the plain
    // letters.
    EXPECT_EQ(sc.written(), std::string("a1 UID MOVE 7,9 \"Arch&AO0-v\"\r\na2 UID COPY 7,9 \"Arch&AO0-v\"\r\n"
                                       "a3 UID STORE 7,9 +FLAGS (\\Deleted)\r\na4 CAPABILITY\r\n") +
                               r.expunge_line);
  }
}

// Answers that name UIDs are held against the UIDs asked for: a search naming others is
// asked again by UID FETCH, records naming others are refused, and a COPYUID of other
// sources stops the move before anything is marked.
TEST(PickedUids, AnswersNamingOtherUidsAreNotActedOn) {
  // In COPYUID 3 8 20 the middle number is the source UID, and 8 is not the 7 asked for. After a
  // COPY the client can still stop before STORE, so the written text ends at a2; after a MOVE the
  // server has already acted, and only the error is left to give.
  struct Case {
    const char* name;
    std::string replies;
    bool move;           // session_move_uids of UID 7, else session_present_uids
    std::string answer;  // the UIDs found, or the error's text
    std::string written;
  } cases[] = {
      {"search names another, fetch confirms", "* SEARCH 8\r\na1 OK\r\n* 6 FETCH (UID 7)\r\na2 OK\r\n", false, "7",
       "a1 UID SEARCH UID 7\r\na2 UID FETCH 7 (UID)\r\n"},
      {"search and fetch name another", "* SEARCH 8\r\na1 OK\r\n* 7 FETCH (UID 8)\r\na2 OK\r\n", false,
       "IMAP: server odpovedal o iných správach, než si vybral, preto sa s nimi nič nerobí — obnov priečinok a skús "
       "to znova",
       "a1 UID SEARCH UID 7\r\na2 UID FETCH 7 (UID)\r\n"},
      {"search names nothing", "* SEARCH\r\na1 OK\r\n", false, "IMAP: " + error_kind_text(ErrorId::MessageGone),
       "a1 UID SEARCH UID 7\r\n"},
      {"copy of another", "a1 BAD unknown command\r\na2 OK [COPYUID 3 8 20] copied\r\n", true,
       "IMAP: server hlási, že do priečinka „Kôš“ dal iné správy, než si vybral, preto sa nič nezmazalo — pozri ten "
       "priečinok a obnov tento",
       "a1 UID MOVE 7 \"K&APQBYQ-\"\r\na2 UID COPY 7 \"K&APQBYQ-\"\r\n"},
      {"move of another", "* OK [COPYUID 3 8 20] moved\r\n* 6 EXPUNGE\r\na1 OK\r\n", true,
       "IMAP: server hlási, že do priečinka „Kôš“ dal iné správy, než si vybral, preto sa nič nezmazalo — pozri ten "
       "priečinok a obnov tento",
       "a1 UID MOVE 7 \"K&APQBYQ-\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sc = testing::scripted_session(c.replies);
    std::vector<uint32_t> uids = {7};
    std::string got;
    if (c.move) {
      auto moved = session_move_uids(sc.session, uids, "Kôš");
      // A move that succeeds leaves the text empty, which no row expects, so it fails its row.
      got = moved ? "" : core_error_display(moved.error());
    } else {
      auto held = session_present_uids(sc.session, uids);
      // "more" stands for any count but one, an empty list included.
      got = !held ? core_error_display(held.error()) : held->size() == 1 ? std::to_string(held->front()) : "more";
    }
    EXPECT_EQ(got, c.answer);
    EXPECT_EQ(sc.written(), c.written);
  }
}

// The script is empty and nothing may be written: the name is refused before the first command.
// The error shows the line feed as a backslash and an n, so the message stays on one line.
TEST(MoveFallback, TargetWithALineFeedIsRefusedAfterTheQuotingFails) {
  auto sc = testing::scripted_session("");
  std::vector<uint32_t> uids = {1};
  auto moved = session_move_uids(sc.session, uids, "Ar\nchive");
  ASSERT_FALSE(moved);
  EXPECT_EQ(core_error_display(moved.error()), "neplatný názov priečinka: \"Ar\\nchive\"");
  EXPECT_EQ(sc.written(), "");
}

// The first search completes without naming a UID, which counts as not found and leads to the bare
// form. Both hits of the second search come back, not just the first.
TEST(SnoozedCopy, BracketedFormFirstThenBareAndEveryCopy) {
  auto sc = testing::scripted_session("a1 OK\r\n* SEARCH 12 40\r\na2 OK\r\n");
  auto found = session_find_by_message_id(sc.session, "<id@x>");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (std::vector<uint32_t>{12, 40}));
  EXPECT_EQ(sc.written(), "a1 UID SEARCH HEADER Message-ID \"<id@x>\"\r\na2 UID SEARCH HEADER Message-ID \"id@x\"\r\n");
}

TEST(SnoozedCopy, EveryIdIsSearchedWholeAndAFailedSearchIsAnError) {
  // The id is searched with an outer bracket at each end, added where missing: a\b gains both,
  // while "<id@x> (komentar)" gains only the last one. Spaces do not cut the id, and quotes and
  // backslashes are escaped inside the quoted string.
  struct Case {
    std::string id, written;
  } cases[] = {
      {"<a b@x>", "a1 UID SEARCH HEADER Message-ID \"<a b@x>\"\r\n"},
      {"<a\"b@x>", "a1 UID SEARCH HEADER Message-ID \"<a\\\"b@x>\"\r\n"},
      {"a\\b", "a1 UID SEARCH HEADER Message-ID \"<a\\\\b>\"\r\n"},
      {"<id@x> (komentar)", "a1 UID SEARCH HEADER Message-ID \"<id@x> (komentar)>\"\r\n"},
  };
  for (const auto& c : cases) {
    auto sc = testing::scripted_session("* SEARCH 7\r\na1 OK\r\n");
    auto found = session_find_by_message_id(sc.session, c.id);
    ASSERT_TRUE(found) << c.id;
    EXPECT_EQ(*found, std::vector<uint32_t>{7}) << c.id;
    EXPECT_EQ(sc.written(), c.written);
  }
  // 8-bit text goes as a literal after its charset.
  auto sc = testing::scripted_session("+ OK\r\n* SEARCH 3\r\na1 OK\r\n");
  auto found = session_find_by_message_id(sc.session, "<žltý@x>");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, std::vector<uint32_t>{3});
  // The literal's length counts bytes: eight characters, of which ž and ý take two each, make 10.
  EXPECT_EQ(sc.written(), "a1 UID SEARCH CHARSET UTF-8 HEADER Message-ID {10}\r\n<žltý@x>\r\n");
  // A server refusing the charset is asked once more without it.
  auto plain = testing::scripted_session("+ OK\r\na1 NO [BADCHARSET (US-ASCII)] nie\r\n+ OK\r\n* SEARCH 4\r\na2 OK\r\n");
  auto again = session_find_by_message_id(plain.session, "<žltý@x>");
  ASSERT_TRUE(again) << core_error_display(again.error());
  EXPECT_EQ(*again, std::vector<uint32_t>{4});
  // The second try is a new command with its own tag, and it waits for a "+" of its own before
  // sending the literal again.
  EXPECT_EQ(plain.written(), "a1 UID SEARCH CHARSET UTF-8 HEADER Message-ID {10}\r\n<žltý@x>\r\n"
                             "a2 UID SEARCH HEADER Message-ID {10}\r\n<žltý@x>\r\n");
  // A refused search or an empty id is an error, never "not there".
  auto refused = testing::scripted_session("a1 NO [BADCHARSET] nie\r\n");
  EXPECT_FALSE(session_find_by_message_id(refused.session, "<x@y>"));
  auto none = testing::scripted_session("");
  // Nothing is left between the brackets, so the call fails before it writes a search.
  EXPECT_FALSE(session_find_by_message_id(none.session, "<>"));
  EXPECT_EQ(none.written(), "");
}

TEST(SessionSteps, StoreAndExpungeReplies) {
  auto sc = testing::scripted_session("* 1 FETCH (FLAGS (\\Deleted))\r\na1 OK\r\n* 2 EXPUNGE\r\n* 1 EXPUNGE\r\na2 OK\r\n");
  auto flagged = imap_flag_all_deleted(sc.session);
  ASSERT_TRUE(flagged);
  EXPECT_EQ(flagged->size(), 1u);
  auto gone = session_expunge(sc.session);
  ASSERT_TRUE(gone);
  // Order matters, as each EXPUNGE number counts positions after the one before it: 2 then 1
  // removes the first two messages, while 1 then 2 would mean the first and the third.
  EXPECT_EQ(*gone, (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(sc.written(), "a1 STORE 1:* +FLAGS (\\Deleted)\r\na2 EXPUNGE\r\n");
}

// Quotes inside a name are escaped, but a control character such as a tab makes the whole name an
// error.
TEST(FolderNameChecks, QuoteFolderName) {
  EXPECT_EQ(*quote_folder_name("Sent \"x\""), "\"Sent \\\"x\\\"\"");
  auto bad = quote_folder_name("a\tb");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, CoreErrorKind::Other);
  EXPECT_EQ(bad.error().text, "neplatný názov priečinka: \"a\\tb\"");
}

// The message goes out only after the "+" line, byte for byte as announced, and a closing CRLF
// ends the command.
TEST(AppendSent, LiteralAfterTheContinuationAndRefusalWithout) {
  auto sc = testing::scripted_session("+ go ahead\r\na1 OK [APPENDUID 1 5] done\r\n");
  std::string msg(2048, 'x');
  ASSERT_TRUE(session_append_seen(sc.session, "Sent", msg));
  EXPECT_EQ(sc.written(), "a1 APPEND \"Sent\" (\\Seen) {2048}\r\n" + msg + "\r\n");

  // Here the tagged NO arrives where the "+" is awaited; it must end the call with the server's
  // own words quoted in the error.
  auto sc2 = testing::scripted_session("a1 NO [TRYCREATE] no such folder\r\n");
  auto refused = session_append_seen(sc2.session, "Sent", msg);
  ASSERT_FALSE(refused);
  EXPECT_EQ(core_error_display(refused.error()),
            "IMAP: poštový server (IMAP) požiadavku nesplnil — skús to znova; ak sa to opakuje, pozri nastavenia účtu "
            "(„NO [TRYCREATE] no such folder“)");
}

// Google files a sent message in its Sent folder itself: no copy is appended for its IMAP
// hosts, by their registrable domain; any other host gets the copy, whatever its name holds.
TEST(SentFolder, NoCopyOnlyForTheProviderThatFilesItItself) {
  // Letter case and a trailing dot do not matter. imap.gmail.com.example.net belongs to
  // example.net and so gets its copy, although it begins like the provider's host.
  struct Case {
    const char* imap_host;
    bool copy;
  } cases[] = {
      {"imap.gmail.com", false},      {"imap.googlemail.com", false}, {"IMAP.GMAIL.COM.", false},
      {"gmail.firma.sk", true},       {"mygmail.example.com", true},  {"imap.gmail.com.example.net", true},
      {"mail.firma.co.uk", true},
  };
  SentFolderOps ops;
  ops.find_sent_folder = [](const Account&) -> Result<std::string> { return std::string("Sent"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imap_host);
    Account a;
    a.imap_host = c.imap_host;
    auto folder = sent_copy_folder(a, std::nullopt, ops);
    // "No copy" is a success holding an empty optional, not an error.
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->has_value(), c.copy);
  }
}

// A new folder follows its neighbours: with Drafts and Trash under "INBOX." it becomes INBOX.Sent,
// otherwise plain Sent at the top level. A folder that already has the Sent role wins under its
// own name, with nothing to create.
TEST(SentFolder, ChoiceOfTheNameToCreate) {
  auto f = [](std::string name, std::string delim, std::string role = "") {
    return FolderInfo{name, name, delim, role, 0, 0};
  };
  EXPECT_EQ(choose_sent_folder({f("INBOX", "."), f("INBOX.Drafts", "."), f("INBOX.Trash", ".")}).name, "INBOX.Sent");
  EXPECT_EQ(choose_sent_folder({f("INBOX", "/"), f("Drafts", "/")}).name, "Sent");
  EXPECT_EQ(choose_sent_folder({f("INBOX", "/")}).name, "Sent");
  SentFolderChoice found = choose_sent_folder({f("INBOX", "/"), f("Odoslané", "/", "Sent")});
  EXPECT_EQ(found.name, "Odoslané");
  EXPECT_FALSE(found.create);
}

// The inline text part is not counted although it has a file name. The inline image inside the
// nested multipart is number 0, and the attachment without a name is number 1, called "príloha".
TEST(Attachments, CountedLikeTheMessageDetail) {
  std::string raw =
      "From: a@b\r\nContent-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
      "--o\r\nContent-Type: text/plain; name=\"poznamka.txt\"\r\nContent-Disposition: inline; filename=\"poznamka.txt\"\r\n\r\ntext\r\n"
      "--o\r\nContent-Type: multipart/related; boundary=\"i\"\r\n\r\n"
      "--i\r\nContent-Type: image/png\r\nContent-Disposition: inline; filename=\"obr.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\niVBO\r\n"
      "--i--\r\n"
      "--o\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment\r\n\r\ndata\r\n"
      "--o--\r\n";
  MimeMessage m = parse_mime_message(raw);
  ASSERT_TRUE(m);
  // The part belongs to the message, so `m` has to outlive `top`.
  GMimeObject* top = g_mime_message_get_mime_part(m.get());
  auto first = extract_attachment(top, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "obr.png");
  EXPECT_EQ(first->mime, "image/png");
  EXPECT_EQ(first->data, std::string("\x89PN", 3));
  auto second = extract_attachment(top, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->name, "príloha");
  EXPECT_EQ(second->data, "data");
  EXPECT_FALSE(extract_attachment(top, 2));
  // The detail must list the same two parts, or an index taken from its list would extract a
  // different attachment.
  EXPECT_EQ(parse_message_detail(1, raw, {}).attachments.size(), 2u);
}

}  // namespace
}  // namespace tarvion
