// The IMAP operations of the mail server against a real Dovecot seeded through its Maildir.
#include <chrono>
#include <filesystem>

#include "mail/tests/imap_fixture.hpp"
#include "mail/imap_client_append.hpp"
#include "mail/imap_client_folders.hpp"
#include "mail/imap_client_messages.hpp"
#include "mail/imap_client_sync.hpp"
#include "mail/imap_mail_server.hpp"
#include "tls/testing/tls_test_server.hpp"

namespace tarvion {
namespace {

using testing::seed_message;
using testing::write_seed;

// INBOX message 3 in every test that calls seed_mailbox. The attachment's name, type and decoded
// bytes are compared exactly in FetchAttachmentsPeekAndSeen, and the date and Message-ID in
// SyncByDateWindowAndTheSummaryFields, so a change here has to be made there too.
const char* kWithAttachment =
    "From: Jana <jana@example.test>\nSubject: Faktura\nDate: Tue, 5 Mar 2024 10:20:30 +0100\n"
    "Message-ID: <att-1@example.test>\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b1\"\n\n"
    "--b1\nContent-Type: text/plain; charset=utf-8\n\nV prilohe.\n"
    "--b1\nContent-Type: application/pdf; name=\"faktura.pdf\"\nContent-Disposition: attachment; filename=\"faktura.pdf\"\n"
    "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQKdGVzdAo=\n--b1--\n";

// The tests seed the Maildir first and call start() after it, then act through the server or the
// free imap_ functions and check the result in a second session from observer(), so what they see
// is the server's state and not the client's own answer.
class ImapOps : public testing::DovecotFixture {
 protected:
  ImapMailServer server;
  // INBOX: 1 dated +0100, 2 without Date, 3 with an attachment; folders with and without roles.
  void seed_mailbox() {
    // The tests name these three by UID, 1 to 3 in the order of the file names. Another message in
    // INBOX changes the totals and the newest row they expect.
    write_seed(seed_dir(), "01.eml", seed_message("Prvá", "Date: Tue, 5 Mar 2024 10:20:30 +0100\nMessage-ID: <m1@example.test>\n"));
    write_seed(seed_dir(), "02.eml", seed_message("Bez dátumu", "Message-ID: <m2@example.test>\n"));
    write_seed(seed_dir(), "03.eml", kWithAttachment);
    // This folder is listed with the role Snoozed, and its Message-ID is the one find_snoozed has
    // to find. The two folders below it are listed without a role.
    write_seed(seed_dir(), "Odlozene/01.eml", seed_message("Odložená", "Message-ID: <snz-1@example.test>\n"));
    write_seed(seed_dir(), "Kôš/01.eml", seed_message("V koši"));
    write_seed(seed_dir(), "Projekty/2024/01.eml", seed_message("Projekt"));
  }

  // Selects the folder anew on every call, which leaves it as the session's selected folder.
  // EXPECT stands here because gtest's ASSERT macros need a function returning void; a UID the
  // server answers nothing for gives an empty list, the same as a message without flags.
  std::vector<imap::ImapFlag> flags_of(imap::ImapSession& s, std::string_view folder, uint32_t uid) {
    EXPECT_TRUE(imap::imap_select(s, folder));
    auto r = imap::imap_uid_fetch(s, std::to_string(uid), "(UID FLAGS)");
    EXPECT_TRUE(r);
    return r && !r->empty() ? (*r)[0].flags : std::vector<imap::ImapFlag>{};
  }
  static bool has(const std::vector<imap::ImapFlag>& f, imap::ImapFlag::Kind k) {
    return std::any_of(f.begin(), f.end(), [k](const imap::ImapFlag& x) { return x.kind == k; });
  }
  // The count comes from a fresh SELECT, so it includes what another session moved or appended
  // since the last call; the folder stays selected afterwards.
  uint32_t exists(imap::ImapSession& s, std::string_view folder) {
    auto box = imap::imap_select(s, folder);
    EXPECT_TRUE(box);
    return box ? box->exists : 0;
  }
};

TEST_F(ImapOps, FolderListOrderRolesAndCounts) {
  seed_mailbox();
  start();
  auto rows = imap_list_folders(account());
  ASSERT_TRUE(rows) << core_error_display(rows.error());
  std::vector<std::string> names, roles;
  for (auto& r : *rows) names.push_back(r.name), roles.push_back(r.role);
  // INBOX comes first, then the folders with a role, then those without one. The name is the
  // server's encoded form, here for "Kôš", while display holds the readable one; the indexes 0 and
  // 7 below rest on this order.
  EXPECT_EQ(names, (std::vector<std::string>{"INBOX", "Drafts", "Sent", "Archive", "Odlozene", "Junk", "Trash",
                                             "K&APQBYQ-", "Projekty/2024"}));
  EXPECT_EQ(roles, (std::vector<std::string>{"INBOX", "Drafts", "Sent", "Archive", "Snoozed", "Junk", "Trash", "", ""}));
  EXPECT_EQ((*rows)[0].total, 3u);
  EXPECT_EQ((*rows)[0].unread, 3u);
  EXPECT_EQ((*rows)[7].display, "Kôš");
  EXPECT_EQ((*rows)[7].total, 1u);

  auto sent = find_sent_folder(account());
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, "Sent");
  auto made = imap_create_folder(account(), "Faktúry 2024");
  ASSERT_TRUE(made) << core_error_display(made.error());
  // The answer is the encoded name, so it is decoded before comparing; the second call passes it
  // in that form and has to recognise the folder.
  EXPECT_EQ(decode_folder_name(*made), "Faktúry 2024");
  auto again = imap_create_folder(account(), *made);  // exists: no CREATE
  EXPECT_TRUE(again);
  EXPECT_TRUE(imap_check_login(account()));
}

TEST_F(ImapOps, SyncByCountReadsTheNewestMessages) {
  for (int i = 1; i <= 250; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.eml", i);
    // The dates start over every 28 messages, so date order is not UID order: message 167 is dated
    // the 28th and message 168 the 1st. That separates choosing the newest by UID from sorting the
    // rows by date.
    int day = 1 + i % 28;
    write_seed(seed_dir(), name,
               seed_message("Správa " + std::to_string(i), "Date: " + std::to_string(day) + " Jan 2024 08:00:00 +0000\n"
                                                              "Message-ID: <n" + std::to_string(i) + "@example.test>\n"));
  }
  start();
  auto got = server.sync_headers(account(), "INBOX", 100, 0);
  ASSERT_TRUE(got) << core_error_display(got.error());
  ASSERT_EQ(got->size(), 100u);
  std::set<uint32_t> uids;
  for (auto& m : *got) uids.insert(m.uid);
  // A cap of 100 out of 250 with no date window leaves UIDs 250 - 100 + 1 = 151 up to 250.
  EXPECT_EQ(*uids.begin(), 151u);
  EXPECT_EQ(*uids.rbegin(), 250u);
  // Dates are compared as text, which follows time because they share one UTC format. Equal
  // neighbours are allowed, as days repeat within the hundred rows.
  for (std::size_t i = 1; i < got->size(); ++i) EXPECT_GE((*got)[i - 1].date, (*got)[i].date);
  EXPECT_FALSE((*got)[0].seen);
}

TEST_F(ImapOps, SyncByDateWindowAndTheSummaryFields) {
  seed_mailbox();
  start();
  // Internal dates come from the Maildir files: two of them arrived long ago.
  auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 200);
  // The count proves that both files were found and backdated; without it a changed file name
  // would show up only as a wrong sync result below.
  int n = 0;
  for (auto& f : std::filesystem::directory_iterator(std::filesystem::path(peer().get("MAILDIR")) / "cur"))
    if (f.path().filename().string().find(".M1P") != std::string::npos ||
        f.path().filename().string().find(".M2P") != std::string::npos)
      std::filesystem::last_write_time(f.path(), old), ++n;
  ASSERT_EQ(n, 2);
  auto got = server.sync_headers(account(), "INBOX", 100, 90);
  ASSERT_TRUE(got) << core_error_display(got.error());
  // Messages 1 and 3 carry the same Date header from 2024, yet only 3 is inside the 90 days: the
  // window goes by the internal date, and 200 days old falls outside it.
  ASSERT_EQ(got->size(), 1u);
  const MessageSummary& m = (*got)[0];
  EXPECT_EQ(m.uid, 3u);
  EXPECT_TRUE(m.has_attachments);
  // The header's 10:20:30 +0100 is given in UTC, one hour less, and the Message-ID below loses its
  // angle brackets.
  EXPECT_EQ(m.date, "2024-03-05T09:20:30+00:00");
  EXPECT_EQ(m.message_id, "att-1@example.test");

  // Zero days lifts the date window, so the two backdated messages are back and only the cap of
  // 100 applies.
  auto all = server.sync_headers(account(), "INBOX", 100, 0);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ(all->back().subject, "Bez dátumu");  // no Date: last
  EXPECT_EQ(all->back().date, "");
  EXPECT_EQ(all->back().thread_id, "m2@example.test");
}

TEST_F(ImapOps, FetchAttachmentsPeekAndSeen) {
  seed_mailbox();
  start();
  // The last argument is peek: true must leave the message unread. This check has to come before
  // the read with false further down, which sets \Seen for good.
  auto peeked = server.fetch_body(account(), "INBOX", 3, true);
  ASSERT_TRUE(peeked) << core_error_display(peeked.error());
  ASSERT_EQ(peeked->attachments.size(), 1u);
  EXPECT_EQ(peeked->attachments[0].name, "faktura.pdf");
  auto obs = observer();
  EXPECT_FALSE(has(flags_of(obs, "INBOX", 3), imap::ImapFlag::Kind::Seen));

  auto att = server.fetch_attachment(account(), "INBOX", 3, 0);
  ASSERT_TRUE(att) << core_error_display(att.error());
  EXPECT_EQ(*att, (FetchedAttachment{"faktura.pdf", "application/pdf", "%PDF-1.4\ntest\n"}));
  // Attachments are counted from zero, so 1 is just past the only one and gives an error of its
  // own, not an IMAP one.
  auto missing = server.fetch_attachment(account(), "INBOX", 3, 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(core_error_display(missing.error()), "príloha sa v správe nenašla");

  ASSERT_TRUE(server.fetch_body(account(), "INBOX", 3, false));
  EXPECT_TRUE(has(flags_of(obs, "INBOX", 3), imap::ImapFlag::Kind::Seen));
  auto gone = server.fetch_body(account(), "INBOX", 99, true);
  ASSERT_FALSE(gone);
  EXPECT_EQ(core_error_display(gone.error()), "IMAP: " + error_kind_text(ErrorId::MessageGoneUid));

  std::vector<uint32_t> uids = {1, 2, 3};
  auto details = server.fetch_details(account(), "INBOX", uids, 5242880);
  ASSERT_TRUE(details);
  EXPECT_EQ(details->size(), 3u);
}

TEST_F(ImapOps, FlagsAreVisibleToASecondSession) {
  seed_mailbox();
  start();
  auto obs = observer();
  ASSERT_TRUE(server.set_flagged(account(), "INBOX", 1, true));
  ASSERT_TRUE(server.set_seen(account(), "INBOX", 2, true));
  EXPECT_TRUE(has(flags_of(obs, "INBOX", 1), imap::ImapFlag::Kind::Flagged));
  EXPECT_TRUE(has(flags_of(obs, "INBOX", 2), imap::ImapFlag::Kind::Seen));
  std::vector<uint32_t> both = {1, 2};
  // With false the flags are taken away. Message 1 has only \Flagged and message 2 only \Seen, so
  // removing both from each also covers a flag that is not set.
  ASSERT_TRUE(server.store_flag(account(), "INBOX", both, "\\Seen \\Flagged", false));
  EXPECT_TRUE(flags_of(obs, "INBOX", 1).empty());
  EXPECT_TRUE(flags_of(obs, "INBOX", 2).empty());
}

TEST_F(ImapOps, MoveAppendAndSnoozedCopy) {
  seed_mailbox();
  start();
  ASSERT_TRUE(server.move_message(account(), "INBOX", 1, "Archive"));
  auto obs = observer();
  EXPECT_EQ(exists(obs, "INBOX"), 2u);
  EXPECT_EQ(exists(obs, "Archive"), 1u);

  std::string sent = "From: tarvion@example.test\r\nTo: jana@example.test\r\nSubject: Odpoveď\r\n\r\nDíky.\r\n";
  ASSERT_TRUE(imap_append_sent(account(), "Sent", sent));
  EXPECT_EQ(exists(obs, "Sent"), 1u);
  EXPECT_TRUE(has(flags_of(obs, "Sent", 1), imap::ImapFlag::Kind::Seen));
  // A quote would end a quoted IMAP string early, so such a name is refused; the error shows it
  // escaped.
  auto refused = imap_append_sent(account(), "Se\"nt", sent);
  ASSERT_FALSE(refused);
  EXPECT_EQ(core_error_display(refused.error()), "neplatný názov priečinka: \"Se\\\"nt\"");

  // Spaces and angle brackets around the id make no difference, as the bare form below finds the
  // same UID. An id with a space inside, or one no message has, gives an empty list and not an
  // error.
  auto snoozed = server.find_snoozed(account(), " <snz-1@example.test> ");
  ASSERT_TRUE(snoozed) << core_error_display(snoozed.error());
  EXPECT_EQ(*snoozed, std::vector<uint32_t>{1});
  EXPECT_EQ(*server.find_snoozed(account(), "snz-1@example.test"), std::vector<uint32_t>{1});
  EXPECT_EQ(*server.find_snoozed(account(), "<a b@example.test>"), std::vector<uint32_t>{});
  EXPECT_EQ(*server.find_snoozed(account(), "<none@example.test>"), std::vector<uint32_t>{});
}

// A TLS front for Dovecot's plain port that answers every UID MOVE with BAD itself, as a
// server without MOVE would.
std::optional<std::string> refuse_move(const std::string& line) {
  // The reply has to carry the command's own tag, or the client could not match it: "a5 UID MOVE
  // 1,3 Archive" gets "a5 BAD Unknown command MOVE". The 9 is the length of "UID MOVE " with its
  // trailing space; nullopt leaves the line to Dovecot.
  std::size_t sp = line.find(' ');
  if (sp == std::string::npos || line.compare(sp + 1, 9, "UID MOVE ") != 0) return std::nullopt;
  return line.substr(0, sp) + " BAD Unknown command MOVE\r\n";
}

TEST_F(ImapOps, MoveFallbackLeavesOtherDeletedMessagesAlone) {
  seed_mailbox();
  start();
  std::filesystem::path ca = std::filesystem::path(peer().get("CA_FILE")).parent_path();
  testing::TlsTestServerOptions o;
  o.cert_chain_file = (ca / "server-chain.pem").string();
  o.key_file = (ca / "server.key").string();
  o.handler = testing::forward_handler(static_cast<uint16_t>(peer().port("IMAP_PORT")), refuse_move);
  auto front = testing::TlsTestServer::start(std::move(o));
  ASSERT_TRUE(front) << front.error().text;
  Account a = account();
  // Only the account under test goes through the front; the observer keeps the fixture's own
  // connection.
  a.imap_port = (*front)->port();

  auto obs = observer();
  ASSERT_TRUE(imap::imap_select(obs, "INBOX"));
  // Marked but not expunged: a plain EXPUNGE in the fallback would remove message 2 along with the
  // moved ones, so the fallback may expunge only UIDs 1 and 3.
  ASSERT_TRUE(imap::imap_command(obs, "UID STORE 2 +FLAGS (\\Deleted)"));  // another client's mark

  std::vector<uint32_t> uids = {1, 3};
  ASSERT_TRUE(server.move_messages(a, "INBOX", uids, "Archive"));
  EXPECT_EQ(exists(obs, "Archive"), 2u);
  EXPECT_EQ(exists(obs, "INBOX"), 1u);
  EXPECT_TRUE(has(flags_of(obs, "INBOX", 2), imap::ImapFlag::Kind::Deleted));
}

// Older headers past the cache of a folder whose mail was mostly deleted: the batch is the
// highest UIDs below, from windows of UIDs that widen past the gaps, as the server answers them.
TEST_F(ImapOps, OlderHeadersPastMostlyDeletedMail) {
  for (int i = 1; i <= 600; ++i) {
    char name[16];
    // Zero padding makes the file names sort as numbers, so that message i gets UID i.
    std::snprintf(name, sizeof name, "%03d.eml", i);
    write_seed(seed_dir(), name,
               seed_message("Správa " + std::to_string(i), "Message-ID: <d" + std::to_string(i) + "@example.test>\n"));
  }
  start();
  // Another client deleted all but every thirtieth of the first 560 (UIDs 30, 60, ... 540).
  auto obs = observer();
  ASSERT_TRUE(imap::imap_select(obs, "INBOX"));
  std::string gone;
  // Of the first 560, the 18 multiples of 30 stay and 542 go; with the untouched 561 to 600 the
  // folder keeps 58 messages.
  for (uint32_t uid = 1; uid <= 560; ++uid)
    if (uid % 30 != 0) gone += (gone.empty() ? "" : ",") + std::to_string(uid);
  ASSERT_TRUE(imap::imap_command(obs, "UID STORE " + gone + " +FLAGS.SILENT (\\Deleted)"));
  ASSERT_TRUE(imap::imap_command(obs, "EXPUNGE"));
  // The bound is exclusive: below 30 there is nothing, though UID 30 exists. Below 561 the UIDs
  // 541 to 560 are gone, so four rows reach from 540 down to 450.
  struct Case {
    uint32_t below, count;
    std::vector<uint32_t> uids;
  } cases[] = {
      {601, 5, {596, 597, 598, 599, 600}},  // one window
      {561, 4, {450, 480, 510, 540}},       // past the gap: wider windows
      {100, 10, {30, 60, 90}},              // the folder's first: fewer than asked
      {30, 3, {}},                          // nothing below
  };
  for (const Case& c : cases) {
    auto got = server.older_headers(account(), "INBOX", c.below, c.count);
    ASSERT_TRUE(got) << core_error_display(got.error());
    std::vector<uint32_t> uids;
    for (const auto& m : got->rows) uids.push_back(m.uid);
    // Sorted because the case compares which rows came back, not their order.
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(uids, c.uids) << "below " << c.below;
  }
}

}  // namespace
}  // namespace tarvion
