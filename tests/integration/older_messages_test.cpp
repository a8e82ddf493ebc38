// "Načítať staršie správy" past the cache, against a real Dovecot through the dispatch:
// each press brings exactly the next batch below the cached mail, by UID and in order,
// with the flags the server has, until the folder runs out and the answer falls short of
// the page (the front end then hides the button).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app.hpp"
#include "app_calls.hpp"
#include "commands/commands.hpp"
#include "shell/config.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

constexpr int kMessages = 1450;  // the first sync caches the newest 1000

// Message n of the inbox: an hour older than n + 1, most unread, every fourth in HTML,
// senders with names in several scripts.
std::string message(int n, std::time_t now) {
  const char* senders[] = {"=?UTF-8?Q?Jana_Vzorov=C3=A1?=", "=?UTF-8?B?0JjQstCw0L0g0J/QtdGC0YDQvtCy?=",
                           "=?UTF-8?B?5bGx55Sw5aSq6YOO?=", "Peter Novak"};
  const std::time_t at = now - std::time_t{kMessages - n} * 3600;
  std::tm tm{};
  gmtime_r(&at, &tm);
  char date[64];
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  const bool html = n % 4 == 0;
  return std::string("From: ") + senders[n % 4] + " <s" + std::to_string(n % 4) + "@example.test>\r\n" +
         "To: tarvion@example.test\r\nSubject: Sprava " + std::to_string(n) + "\r\nDate: " + date +
         "\r\nMessage-ID: <m" + std::to_string(n) + "@example.test>\r\nContent-Type: " +
         (html ? "text/html; charset=utf-8\r\n\r\n<p>Dobrý deň</p>\r\n" : "text/plain; charset=utf-8\r\n\r\nDobrý deň\r\n");
}

// One in seven read, else one in eleven starred: the Maildir info of the seed's file name,
// and the flags as the cache lists them.
const char* maildir_info(int n) { return n % 7 == 0 ? ":2,S" : n % 11 == 0 ? ":2,F" : ""; }
std::string flags_of(int n) { return n % 7 == 0 ? "seen " : n % 11 == 0 ? "flagged" : ""; }

struct OlderMailDovecot : ::testing::Test {
  testing::TempDir data{"older-data"};
  testing::TempDir seed{"older-seed"};
  std::unique_ptr<testing::Peer> server;
  App app{shell::build_app_config()};
  std::string account;

  void SetUp() override {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    for (int n = 1; n <= kMessages; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "%05d.eml%s", n, maildir_info(n));
      std::ofstream(seed.path() / name, std::ios::binary) << message(n, now);
    }
    vault_use_backend(std::make_shared<MemoryCredentials>());
    server = std::make_unique<testing::Peer>("dovecot", "'" + seed.path().string() + "'");
    ASSERT_TRUE(server->ok());
    ::setenv("SSL_CERT_FILE", server->get("CA_FILE").c_str(), 1);
    app.manage(AppState{*open_store(data.path() / "tarvion.sqlite")});
    register_all_commands(app.commands);
    account = add_peer_account(app, *server);
    ASSERT_FALSE(account.empty());
  }
  void TearDown() override {
    server.reset();
    ::unsetenv("SSL_CERT_FILE");
  }
  // The answer's UIDs in its order.
  std::vector<int> press(uint32_t page) {
    auto rows = call_command(app, "load_older", Json{{"accountId", account}, {"folder", "INBOX"}, {"limit", page}});
    EXPECT_TRUE(rows) << rows.error().text;
    std::vector<int> uids;
    if (rows)
      for (const Json& r : *rows) uids.push_back(r["uid"].get<int>());
    return uids;
  }
  // UID -> "Sprava N" and its flags, as the cache holds the folder.
  std::map<int, std::string> cached() {
    auto rows = call_command(app, "cached_headers", Json{{"accountId", account}, {"folder", "INBOX"}, {"limit", 100000}});
    EXPECT_TRUE(rows) << rows.error().text;
    std::map<int, std::string> out;
    if (rows)
      for (const Json& r : *rows)
        out[r["uid"].get<int>()] = r["subject"].get<std::string>() + " " + (r["seen"].get<bool>() ? "seen " : "") +
                                   (r["flagged"].get<bool>() ? "flagged" : "");
    return out;
  }
};

// The newest first, from `newest` down to `oldest`.
std::vector<int> newest_first(int newest, int oldest) {
  std::vector<int> out;
  for (int n = newest; n >= oldest; --n) out.push_back(n);
  return out;
}

std::map<int, std::string> on_server(int from, int to) {
  std::map<int, std::string> out;
  for (int n = from; n <= to; ++n) out[n] = "Sprava " + std::to_string(n) + " " + flags_of(n);
  return out;
}

TEST_F(OlderMailDovecot, EachPressBringsTheNextBatchByUidUntilTheFolderEnds) {
  ASSERT_TRUE(call_command(app, "sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}}));
  ASSERT_EQ(cached(), on_server(kMessages - 999, kMessages));

  struct Press {
    uint32_t page;
    int answered_down_to;  // the answer: the newest rows down to this UID
    int cached_down_to;    // the cache afterwards: every UID from this one up
  };
  const Press presses[] = {
      {900, 551, 451},   // the cache holds the page
      {1100, 351, 251},  // past it: the 200 below UID 451
      {1300, 151, 51},
      {1500, 1, 1},      // the 50 left: fewer rows than the page, the button goes
  };
  for (const Press& p : presses) {
    EXPECT_EQ(press(p.page), newest_first(kMessages, p.answered_down_to)) << p.page;
    EXPECT_EQ(cached(), on_server(p.cached_down_to, kMessages)) << p.page;
  }
}

}  // namespace
}  // namespace tarvion::app
