// Against a real Cyrus IMAP with its default namespace (the user's folders below "INBOX.",
// nothing may be made beside INBOX) and a shared "Spam" every user may file into, through
// the dispatch: the first sent message's copy, the folders snooze, trash and junk make for
// themselves, a copy that cannot be stored, and the spam pass, which must never file the
// user's mail where other users read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app.hpp"
#include "app_calls.hpp"
#include "commands/commands.hpp"
#include "guard/spam_pass.hpp"
#include "mail/imap_mail_server.hpp"
#include "shell/config.hpp"
#include "store/accounts.hpp"
#include "store/store_messages.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "tarvion/imap/client.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

// n lands in the subject, the minute and the Message-ID, so a test can name a message by any of
// them. The minute is written as "09:0" plus n, so n has to stay a single digit for the date to be
// valid.
std::string message(int n, const std::string& from) {
  return "From: " + from + "\nTo: tarvion@example.test\nSubject: Sprava " + std::to_string(n) +
         "\nDate: Mon, 4 Mar 2024 09:0" + std::to_string(n) + ":00 +0000\nMessage-ID: <cyrus-" + std::to_string(n) +
         "@example.test>\n\nText " + std::to_string(n) + ".\n";
}

struct CyrusFolders : ::testing::Test {
  testing::TempDir data{"cyrus-data"};
  testing::TempDir seed{"cyrus-seed"};
  std::unique_ptr<testing::Peer> cyrus;
  std::unique_ptr<testing::Peer> smtp;
  App app{shell::build_app_config()};
  Store store;
  std::string account;

  void SetUp() override {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    // Message 4 is the one from @spam.test, which the blocking rule in the spam pass test picks
    // out. Each stream is a temporary, closed at the end of its statement, so the files are
    // complete before the server is handed their directory.
    for (int n = 1; n <= 4; ++n)
      std::ofstream(seed.path() / ("0" + std::to_string(n) + ".eml"), std::ios::binary)
          << message(n, n == 4 ? "Lotto <vyhra@spam.test>" : "Jana <jana@example.test>");
    cyrus = std::make_unique<testing::Peer>("cyrus", "'" + seed.path().string() + "'");
    ASSERT_TRUE(cyrus->ok());
    // The SMTP peer gets the user and password Cyrus reported, so one login fits both servers.
    // That is why Cyrus has to be up first.
    smtp = std::make_unique<testing::Peer>("smtp", "--user=" + cyrus->get("USER") + " --password=" + cyrus->get("PASSWORD"));
    ASSERT_TRUE(smtp->ok());
    std::filesystem::path trust = data.path() / "trust.pem";
    {
      // SSL_CERT_FILE names a single file, so both servers' CAs are joined in one. The block
      // closes the stream before the variable points at it.
      std::ofstream out(trust);
      for (const std::string& ca : {cyrus->get("CA_FILE"), smtp->get("CA")}) out << std::ifstream(ca).rdbuf();
    }
    ::setenv("SSL_CERT_FILE", trust.c_str(), 1);
    store = *open_store(data.path() / "tarvion.sqlite");
    app.manage(AppState{store});
    register_all_commands(app.commands);
    account = add_peer_account(app, *cyrus,
                               Json{{"smtp_host", "127.0.0.1"},
                                    {"smtp_port", smtp->port("STARTTLS_PORT")},
                                    {"smtp_security", "starttls"}});
    ASSERT_FALSE(account.empty());
  }
  void TearDown() override {
    // Runs even when SetUp stopped half-way; resetting a pointer that was not filled yet does
    // nothing.
    smtp.reset();
    cyrus.reset();
    ::unsetenv("SSL_CERT_FILE");
  }

  Answer call(const std::string& cmd, Json args) { return call_command(app, cmd, std::move(args)); }

  // The folder's message count as USER sees it over a login of the test's own; none when
  // the folder cannot be selected.
  std::optional<uint32_t> count(const std::string& folder) {
    // A new connection for each count, so the number comes from the server and not from the app's
    // store.
    auto tcp = imap::TcpStream::connect("127.0.0.1", static_cast<uint16_t>(cyrus->port("IMAP_PORT")));
    EXPECT_TRUE(tcp);
    imap::ImapConnection c(std::move(*tcp));
    std::string greeting;
    // An IMAP server speaks first, so its greeting has to be taken off the line before the login.
    EXPECT_TRUE(imap::imap_read_line(c, greeting));
    auto s = imap::session_login(std::move(c), cyrus->get("USER"), cyrus->get("PASSWORD"));
    EXPECT_TRUE(s);
    // A failed login gives none as well, but the expectation above has already failed the test, so
    // it cannot pass for a missing folder.
    if (!s) return std::nullopt;
    auto box = imap::imap_select(*s, folder);
    if (!box) return std::nullopt;
    return box->exists;
  }

  Json folders() {
    auto listed = call("list_folders", Json{{"accountId", account}});
    EXPECT_TRUE(listed) << listed.error().text;
    return listed ? (*listed)["folders"] : Json::array();
  }
  // Points into the list it was given, so the result is good until that list is assigned again.
  const Json* folder(const Json& list, const std::string& name) {
    for (const Json& f : list)
      if (f["name"] == name) return &f;
    return nullptr;
  }
  Json outgoing(const std::string& subject) {
    return Json{{"to", {"jana@example.test"}}, {"subject", subject}, {"html", "<p>Ahoj</p>"}};
  }
};

TEST_F(CyrusFolders, FirstSendKeepsItsCopyBelowInbox) {
  Json list = folders();
  ASSERT_NE(folder(list, "Spam"), nullptr);
  EXPECT_EQ((*folder(list, "Spam"))["namespace"], "shared");
  // The name suggests a junk folder, but it is shared, so it must come without a role.
  EXPECT_EQ((*folder(list, "Spam"))["role"], "");
  EXPECT_EQ((*folder(list, "INBOX"))["namespace"], "personal");

  auto sent = call("send_message", Json{{"accountId", account}, {"message", outgoing("Prva")}, {"sentFolder", nullptr}});
  ASSERT_TRUE(sent) << sent.error().text;
  // Null means the copy was stored; otherwise the answer is an object with the reason under
  // "kopia_chyba", as in the second half of this test.
  EXPECT_TRUE(sent->is_null()) << sent->dump();
  EXPECT_EQ(count("INBOX.Sent"), 1u);
  // None, not zero: the folder cannot be selected at all, where an empty one would give 0.
  EXPECT_EQ(count("Sent"), std::nullopt);
  list = folders();
  ASSERT_NE(folder(list, "INBOX.Sent"), nullptr);
  EXPECT_EQ((*folder(list, "INBOX.Sent"))["role"], "Sent");

  // A sent folder the server refuses: the message still goes out, the answer says why the
  // copy is missing.
  auto refused = call("send_message", Json{{"accountId", account}, {"message", outgoing("Druha")}, {"sentFolder", "Sent"}});
  ASSERT_TRUE(refused) << refused.error().text;
  ASSERT_TRUE(refused->is_object()) << refused->dump();
  // Just the fixed start is compared, since the reason after it comes from the refused attempt.
  std::string why = (*refused)["kopia_chyba"];
  EXPECT_TRUE(why.starts_with("Správa bola odoslaná, ale jej kópia sa neuložila — kópia v priečinku „Sent“: ")) << why;
  // The second message this test sends, so it was delivered although its copy was not stored.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(smtp->get("MAIL_DIR")) / "0002.eml"));
}

TEST_F(CyrusFolders, SnoozeTrashAndJunkMakeTheirFoldersBelowInbox) {
  auto synced = call("sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}});
  ASSERT_TRUE(synced) << synced.error().text;
  ASSERT_EQ(synced->size(), 4u);
  auto uid_of = [&](const std::string& subject) -> uint32_t {
    for (const Json& r : *synced)
      if (r["subject"] == subject) return r["uid"];
    // Zero is not a valid IMAP UID, so a missing subject cannot point the commands at another
    // message.
    ADD_FAILURE() << subject;
    return 0;
  };
  auto ref = [&](uint32_t uid) { return Json::array({Json{{"account_id", account}, {"folder", "INBOX"}, {"uid", uid}}}); };

  // The wake is called by hand below, so the time just has to lie beyond the test run.
  auto snoozed = call("snooze", Json{{"accountId", account}, {"folder", "INBOX"}, {"uid", uid_of("Sprava 1")},
                                     {"until", "2030-01-01T00:00:00Z"}});
  ASSERT_TRUE(snoozed) << snoozed.error().text;
  EXPECT_EQ(count("INBOX.Odlozene"), 1u);
  // Empty targets name no folder, so the command has to find or make the trash itself; the junk
  // call below does the same.
  auto trashed = call("bulk", Json{{"refs", ref(uid_of("Sprava 2"))}, {"action", "trash"}, {"targets", Json::object()}});
  ASSERT_TRUE(trashed) << trashed.error().text;
  EXPECT_EQ(count("INBOX.Trash"), 1u);
  auto junked = call("bulk", Json{{"refs", ref(uid_of("Sprava 3"))}, {"action", "junk"}, {"targets", Json::object()}});
  ASSERT_TRUE(junked) << junked.error().text;
  EXPECT_EQ(count("INBOX.Junk"), 1u);
  EXPECT_EQ(count("Spam"), 0u);
  // Four seeded messages less the snoozed, the trashed and the junked one leave message 4.
  EXPECT_EQ(count("INBOX"), 1u);

  // The snoozed message comes back from the folder below INBOX.
  auto woken = call("snooze_wake", Json{{"account", "tarvion@example.test"}, {"messageId", "cyrus-1@example.test"}});
  // The wake names the message by its Message-ID without angle brackets, because a UID belongs to
  // one folder and does not follow a moved message.
  ASSERT_TRUE(woken) << woken.error().text;
  EXPECT_EQ(count("INBOX.Odlozene"), 0u);
  EXPECT_EQ(count("INBOX"), 2u);
}

TEST_F(CyrusFolders, SpamPassNeverFilesIntoTheSharedFolder) {
  auto synced = call("sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}});
  ASSERT_TRUE(synced) << synced.error().text;
  // The pass takes rows from the local store, so the sync above has to fill it first.
  auto rows = folder_messages(store, account, "INBOX", 100);
  ASSERT_TRUE(rows);
  auto a = account_get(store, account);
  // Two checks in one: the lookup worked, and it found the account.
  ASSERT_TRUE(a && *a);
  SpamNastavenie settings;
  // With scoring off, the rule below alone decides what is moved, and it fits the sender of
  // message 4.
  settings.skore = false;
  settings.pravidla.push_back({"r1", "blok", "@spam.test", "", ""});
  ImapMailServer server;
  // Called directly instead of through a command, but with the real IMAP server behind it, so the
  // counts below show what was really moved.
  auto outcome = apply_spam_rules(store, **a, *rows, settings, server);
  ASSERT_TRUE(outcome) << core_error_display(outcome.error());
  EXPECT_EQ(outcome->moved.size(), 1u);
  EXPECT_EQ(count("Spam"), 0u);
  EXPECT_EQ(count("INBOX.Junk"), 1u);
  // One of the four messages left; the three from Jana match no rule and stay.
  EXPECT_EQ(count("INBOX"), 3u);
}

}  // namespace
}  // namespace tarvion::app
