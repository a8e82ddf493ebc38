// Against a real Dovecot, through the dispatch: a folder deleted and made again on the
// server (a new UIDVALIDITY, its UIDs counting from 1 once more) shows only its new
// messages, with their own bodies, and the local search no longer finds the old ones; and
// a subject of padded Base64 words reads whole and is found by the local search.
#include <gtest/gtest.h>

#include <fstream>

#include "app.hpp"
#include "app_calls.hpp"
#include "commands/commands.hpp"
#include "shell/config.hpp"
#include "store/store_search.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "tarvion/imap/client.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

// Has no Content-Type header, so the body counts as plain text. Lines end in CRLF because one of
// these messages is also sent as a raw APPEND literal.
std::string message(const std::string& subject, const std::string& id, const std::string& body) {
  return "From: Jana <jana@example.test>\r\nTo: tarvion@example.test\r\nSubject: " + subject +
         "\r\nDate: Mon, 4 Mar 2024 09:00:00 +0000\r\nMessage-ID: <" + id + "@example.test>\r\n\r\n" + body + "\r\n";
}

struct RecreatedFolder : ::testing::Test {
  testing::TempDir data{"recreated-data"};
  testing::TempDir seed{"recreated-seed"};
  std::unique_ptr<testing::Peer> dovecot;
  App app{shell::build_app_config()};
  Store store;
  std::string account;

  void SetUp() override {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    // The sub-directory of the seed becomes the folder Projekty on the server, while the file
    // placed directly in the seed lands in INBOX.
    std::filesystem::create_directories(seed.path() / "Projekty");
    std::ofstream(seed.path() / "Projekty" / "01.eml", std::ios::binary)
        << message("Stara porada", "stara-1", "Hovorili sme o slonovine.");
    std::ofstream(seed.path() / "Projekty" / "02.eml", std::ios::binary)
        << message("Stary plan", "stara-2", "Plan na slonovinu.");
    // Padded Base64 followed by another word, as mailers split long Slovak subjects.
    std::ofstream(seed.path() / "01.eml", std::ios::binary)
        << message("=?utf-8?b?UHJlaMS+YWQgw7psb2gg4oCTIHQ=?=\r\n =?utf-8?B?w73FvmRlxYggNw==?=", "prehlad", "Zoznam.");
    dovecot = std::make_unique<testing::Peer>("dovecot", "'" + seed.path().string() + "'");
    ASSERT_TRUE(dovecot->ok());
    ::setenv("SSL_CERT_FILE", dovecot->get("CA_FILE").c_str(), 1);
    // The same handle goes to the app and stays in the fixture, so found() searches what the
    // commands have stored.
    store = *open_store(data.path() / "tarvion.sqlite");
    app.manage(AppState{store});
    register_all_commands(app.commands);
    account = add_peer_account(app, *dovecot);
    ASSERT_FALSE(account.empty());
  }
  void TearDown() override {
    dovecot.reset();
    ::unsetenv("SSL_CERT_FILE");
  }

  Answer call(const std::string& cmd, Json args) { return call_command(app, cmd, std::move(args)); }
  std::vector<std::string> found(const std::string& word) { return found_subjects(store, word); }
};

TEST_F(RecreatedFolder, ShowsOnlyItsNewMessages) {
  // Fills the cache with UIDs 1 and 2 of the old folder; UID 1 is the one the new folder will use
  // again.
  auto before = call("sync_folder", Json{{"accountId", account}, {"folder", "Projekty"}});
  ASSERT_TRUE(before) << before.error().text;
  ASSERT_EQ(before->size(), 2u);
  // Only UID 1 is opened. Both old bodies contain "slonovin", yet the search below finds just
  // "Stara porada", since the body of "Stary plan" was never fetched.
  auto old_body = call("get_message", Json{{"accountId", account}, {"folder", "Projekty"}, {"uid", 1}});
  ASSERT_TRUE(old_body) << old_body.error().text;
  // The opened body is cached and indexed.
  EXPECT_EQ(found("slonovin"), std::vector<std::string>{"Stara porada"});

  {
    // Another client's session, in a block of its own so that it is gone before the app syncs
    // again.
    auto s = dovecot_login(*dovecot);
    ASSERT_TRUE(s);
    ASSERT_TRUE(imap::imap_command(*s, "DELETE Projekty"));
    ASSERT_TRUE(imap::imap_command(*s, "CREATE Projekty"));
    std::string m = message("Nova porada", "nova-1", "Dnes o jablkach.");
    // The "+" in the literal size (LITERAL+) lets the message follow at once, without waiting for
    // the server's go-ahead. The size counts the bytes of `m` only; the CRLF written after it ends
    // the command.
    auto w = imap::imap_write_line(*s, s->next_tag() + " APPEND Projekty {" + std::to_string(m.size()) + "+}");
    ASSERT_TRUE(w);
    ASSERT_TRUE(s->write(m + "\r\n", "message"));
    std::string reply;
    ASSERT_TRUE(imap::imap_read_response(*s, reply));
  }

  auto after = call("sync_folder", Json{{"accountId", account}, {"folder", "Projekty"}});
  ASSERT_TRUE(after) << after.error().text;
  // Two rows before, one now: the old UID 2 has to disappear along with the old UID 1.
  ASSERT_EQ(after->size(), 1u) << after->dump();
  EXPECT_EQ((*after)[0]["subject"], "Nova porada");
  // The same UID as "Stara porada" had. A cache that went by folder name and UID alone would take
  // the new message for the old one.
  EXPECT_EQ((*after)[0]["uid"], 1);
  // Repeats the request whose answer was cached before, so a body surviving from the old folder
  // would show here.
  auto body = call("get_message", Json{{"accountId", account}, {"folder", "Projekty"}, {"uid", 1}});
  ASSERT_TRUE(body) << body.error().text;
  EXPECT_EQ((*body)["subject"], "Nova porada");
  EXPECT_NE((*body)["text"].get<std::string>().find("jablkach"), std::string::npos) << body->dump();
  // The index has to drop the old body together with its row, or the search would still lead to a
  // message that is gone.
  EXPECT_TRUE(found("slonovin").empty());
  EXPECT_EQ(found("jablkach"), std::vector<std::string>{"Nova porada"});
}

TEST_F(RecreatedFolder, PaddedEncodedWordSubjectReadsWholeAndIsFound) {
  auto rows = call("sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}});
  ASSERT_TRUE(rows) << rows.error().text;
  ASSERT_EQ(rows->size(), 1u);
  // White space between two adjacent encoded words is not part of the text, so the folded header
  // has to join without a gap. Each word carries its own padding, so they must be decoded one by
  // one.
  EXPECT_EQ((*rows)[0]["subject"], "Prehľad úloh – týždeň 7");
  auto body = call("get_message", Json{{"accountId", account}, {"folder", "INBOX"}, {"uid", 1}});
  ASSERT_TRUE(body) << body.error().text;
  EXPECT_EQ((*body)["subject"], "Prehľad úloh – týždeň 7");
  // The search term has accents and a space, so it matches only if the subject was stored decoded.
  EXPECT_EQ(found("týždeň 7"), std::vector<std::string>{"Prehľad úloh – týždeň 7"});
}

}  // namespace
}  // namespace tarvion::app
