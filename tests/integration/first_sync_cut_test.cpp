// A first sync whose connection drops in the middle of the header FETCH, against a real
// Dovecot behind a relay that cuts the line: the user is told the sync failed, and the
// next sync over a whole line leaves every message of the folder in the cache exactly
// once, with its flags as the server has them, and the local search finds them.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <set>

#include "app.hpp"
#include "app_calls.hpp"
#include "commands/commands.hpp"
#include "shell/config.hpp"
#include "store/db.hpp"
#include "support/peers.hpp"
#include "support/tcp_relay.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app::first_sync_cut {
namespace {

constexpr int kMessages = 900;

// A word no other message's subject holds: the number in letters, three of them.
std::string code_of(int n) {
  std::string out = "kod";
  for (int d : {n / 100 % 10, n / 10 % 10, n % 10}) out.push_back(static_cast<char>('a' + d));
  return out;
}

// Mail as it arrives: dated back from now a few minutes apart, senders in several
// scripts, one in ten HTML.
std::string message(int n) {
  static const char* const kFrom[] = {"Jana Nováková <jana@example.test>", "Αλέξης Π. <alexis@example.test>",
                                      "Иван Петров <ivan@example.test>", "王芳 <fang@example.test>"};
  const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(kMessages - n) * 300;
  std::tm tm{};
  gmtime_r(&when, &tm);
  char date[64];
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  const bool html = n % 10 == 0;
  return std::string("From: ") + kFrom[n % 4] + "\r\nTo: tarvion@example.test\r\nSubject: Správa " + std::to_string(n) +
         " " + code_of(n) + "\r\nDate: " + date + "\r\nMessage-ID: <m" + std::to_string(n) +
         "@example.test>\r\nContent-Type: " + (html ? "text/html" : "text/plain") + "; charset=utf-8\r\n\r\n" +
         (html ? "<p>Dobrý deň.</p>" : "Dobrý deň.") + "\r\n";
}

struct FirstSyncCut : ::testing::Test {
  testing::TempDir data{"cut-data"};
  testing::TempDir seed{"cut-seed"};
  std::unique_ptr<testing::Peer> dovecot;
  std::unique_ptr<testing::TcpRelay> line;
  App app{shell::build_app_config()};
  Store store;
  std::string account;

  void SetUp() override {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    for (int n = 1; n <= kMessages; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "%04d.eml", n);
      std::ofstream(seed.path() / name, std::ios::binary) << message(n);
    }
    dovecot = std::make_unique<testing::Peer>("dovecot", "'" + seed.path().string() + "'");
    ASSERT_TRUE(dovecot->ok());
    ::setenv("SSL_CERT_FILE", dovecot->get("CA_FILE").c_str(), 1);
    line = std::make_unique<testing::TcpRelay>(static_cast<uint16_t>(dovecot->port("IMAPS_PORT")));
    ASSERT_TRUE(line->ok());
    store = *open_store(data.path() / "tarvion.sqlite");
    app.manage(AppState{store});
    register_all_commands(app.commands);
    Json input{{"name", "Tarvion"},
               {"email", "tarvion@example.test"},
               {"imap_host", "127.0.0.1"},
               {"imap_port", line->port()},
               {"imap_security", "tls"},
               {"username", dovecot->get("USER")},
               {"password", dovecot->get("PASSWORD")},
               {"smtp_host", "127.0.0.1"},
               {"smtp_port", 1}};
    auto added = call_command(app, "add_account", Json{{"input", input}});
    ASSERT_TRUE(added) << added.error().text;
    account = (*added)["id"].get<std::string>();
    // The spam score is not what is tested here: nothing of the folder may move away.
    auto profile = call_command(app, "get_profile", Json::object());
    ASSERT_TRUE(profile);
    (*profile)["spam"]["skore"] = false;
    ASSERT_TRUE(call_command(app, "set_profile", Json{{"profile", *profile}}));
    // Some read, three flagged, the rest unread, as the server keeps them.
    auto s = dovecot_login(*dovecot);
    ASSERT_TRUE(s);
    ASSERT_TRUE(imap::imap_select(*s, "INBOX"));
    ASSERT_TRUE(imap::imap_command(*s, "UID STORE 1:400 +FLAGS (\\Seen)"));
    ASSERT_TRUE(imap::imap_command(*s, "UID STORE 7,333,777 +FLAGS (\\Flagged)"));
  }
  void TearDown() override {
    line.reset();
    dovecot.reset();
    ::unsetenv("SSL_CERT_FILE");
  }

  Answer sync() { return call_command(app, "sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}}); }

  struct Row {
    int copies = 0;
    std::string subject;
    bool seen = false, flagged = false;
  };
  std::map<int, Row> cached() {
    std::map<int, Row> out;
    auto lk = store.lock();
    auto st = lk->prepare("SELECT uid,subject,seen,flagged FROM messages WHERE account_id=?1 AND folder='INBOX'");
    EXPECT_TRUE(st);
    if (!st || !st->bind_all(account)) return out;
    for (;;) {
      auto row = st->step();
      EXPECT_TRUE(row);
      if (!row || !*row) break;
      Row& r = out[static_cast<int>(st->int64(0))];
      ++r.copies;
      r.subject = st->text(1);
      r.seen = st->int64(2) != 0;
      r.flagged = st->int64(3) != 0;
    }
    return out;
  }
  std::vector<std::string> found(const std::string& word) { return found_subjects(store, word); }
};

TEST_F(FirstSyncCut, NextSyncCompletesTheCacheOnce) {
  // The greeting, TLS, LOGIN and SELECT take a few kilobytes; the 900 header blocks some
  // 400. The line drops part-way into them.
  line->cut_after(160 * 1024);
  auto cut = sync();
  ASSERT_FALSE(cut) << "a sync over a dropped line answered " << cut->dump().substr(0, 200);
  EXPECT_FALSE(cut.error().text.empty());
  EXPECT_LT(cached().size(), static_cast<size_t>(kMessages));

  line->cut_after(0);
  auto whole = sync();
  ASSERT_TRUE(whole) << whole.error().text;
  const auto rows = cached();
  ASSERT_EQ(rows.size(), static_cast<size_t>(kMessages));
  std::set<std::string> subjects;
  int read = 0;
  for (const auto& [uid, r] : rows) {
    EXPECT_EQ(r.copies, 1) << uid;
    EXPECT_EQ(r.seen, uid <= 400) << uid;
    EXPECT_EQ(r.flagged, uid == 7 || uid == 333 || uid == 777) << uid;
    subjects.insert(r.subject);
    read += r.seen;
  }
  EXPECT_EQ(read, 400);
  EXPECT_EQ(subjects.size(), static_cast<size_t>(kMessages));
  for (int n : {1, 150, 450, kMessages})
    EXPECT_EQ(found(code_of(n)), std::vector<std::string>{"Správa " + std::to_string(n) + " " + code_of(n)}) << n;
  // A third sync changes nothing.
  ASSERT_TRUE(sync());
  EXPECT_EQ(cached().size(), static_cast<size_t>(kMessages));
}

}  // namespace
}  // namespace tarvion::app::first_sync_cut
