// Crash safety of the program as a user runs it (`tarvion --serve`, driven over its IPC,
// with Dovecot, the SMTP peer and gnome-keyring): killed with SIGKILL while it writes a
// large folder's sync and while it sends a queued message, it loses nothing committed;
// the next start opens the store, SQLite's integrity check answers "ok", the next sync
// completes and the queued message goes out exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "served_program.hpp"
#include "store/db.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLargeFolder = 8000;

void seed_large_folder(const fs::path& dir) {
  fs::create_directories(dir);
  for (int i = 1; i <= kLargeFolder; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.eml", i);
    std::ofstream(dir / name, std::ios::binary)
        << "From: Jana Vzorova <jana" << i % 97 << "@example.test>\nTo: tarvion@example.test\n"
        << "Subject: Objednavka c. " << i << "\nDate: " << 1 + i % 28 << " Nov 2026 10:" << 10 + i % 50
        << ":00 +0100\nMessage-ID: <m" << i << "@example.test>\n\nDobry den, podklady k cislu " << i << ".\n";
  }
}

uintmax_t file_size_or_zero(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

struct CrashSafety : ServedMailTest {
  CrashSafety() : ServedMailTest("crash-home") {}
  TempDir seed{"crash-seed"};
  std::string account;

  void SetUp() override {
    seed_large_folder(seed.path());
    ASSERT_NO_FATAL_FAILURE(start_peers("'" + seed.path().string() + "'"));
  }

  // Opens the store as the next start would find it; "ok" and the figures asked for.
  std::string integrity() const {
    auto c = db::Connection::open(store_path().string());
    if (!c) return "cannot open: " + core_error_display(c.error());
    auto st = c->prepare("PRAGMA integrity_check");
    if (!st || !*st->step()) return "no answer";
    return st->text(0);
  }
  int64_t count(const std::string& sql) const {
    auto c = db::Connection::open_read_only(store_path().string());
    if (!c) return -1;
    auto st = c->prepare(sql);
    if (!st || !*st->step()) return -1;
    return st->int64(0);
  }
  int64_t cached_inbox() const {
    return count("SELECT count(*) FROM messages WHERE account_id='" + account + "' AND folder='INBOX'");
  }
  size_t delivered() const {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(smtp->get("MAIL_DIR"), ec)) n += e.path().extension() == ".eml";
    return n;
  }
  Reply sync_whole_inbox(const Program& p) const {
    return p.call("sync_folder", json::Value{{"accountId", account}, {"folder", "INBOX"}, {"limit", kLargeFolder}});
  }
  json::Value account_input() const {
    return json::Value{{"name", "Tarvion"},          {"email", "tarvion@example.test"},
                       {"imap_host", "127.0.0.1"},   {"imap_port", dovecot->port("IMAPS_PORT")},
                       {"imap_security", "tls"},     {"smtp_host", "127.0.0.1"},
                       {"smtp_port", smtp->port("TLS_PORT")}, {"smtp_security", "tls"},
                       {"username", dovecot->get("USER")},    {"password", dovecot->get("PASSWORD")}};
  }
};

TEST_F(CrashSafety, KilledDuringALargeSyncAndDuringASendLosesNothingCommitted) {
  auto program = start();
  ASSERT_TRUE(program->ok());
  account = program->must("add_account", json::Value{{"input", account_input()}})["id"];
  ASSERT_FALSE(account.empty());
  ASSERT_TRUE(program->call("sync_folder", json::Value{{"accountId", account}, {"folder", "INBOX"}}).ok);
  const int64_t committed = cached_inbox();
  ASSERT_GT(committed, 0);
  ASSERT_LT(committed, kLargeFolder);

  // The whole folder: killed as soon as the store's write-ahead log grows under the write.
  {
    const fs::path wal = store_path().string() + "-wal";
    const uintmax_t before = file_size_or_zero(wal);
    auto sync = std::async(std::launch::async, [&] { return sync_whole_inbox(*program); });
    EXPECT_TRUE(kill_when(*program, sync, [&] { return file_size_or_zero(wal) >= before + (256 << 10); }))
        << "the sync ended before the write was seen";
  }
  EXPECT_EQ(integrity(), "ok");
  const int64_t after_kill = cached_inbox();
  EXPECT_GE(after_kill, committed);
  EXPECT_LE(after_kill, kLargeFolder);

  // The next start opens the store; killed again as soon as the whole folder is seen
  // committed (the sync's answer, the new-mail pass or the search index still to come),
  // every row seen stays.
  program = start();
  ASSERT_TRUE(program->ok());
  EXPECT_EQ(program->must("list_accounts", json::Value::object()).size(), 1u);
  {
    auto sync = std::async(std::launch::async, [&] { return sync_whole_inbox(*program); });
    (void)kill_when(*program, sync, [&] { return cached_inbox() == kLargeFolder; });
  }
  EXPECT_EQ(integrity(), "ok");
  EXPECT_EQ(cached_inbox(), kLargeFolder);

  // The next sync completes.
  program = start();
  ASSERT_TRUE(program->ok());
  Reply synced = sync_whole_inbox(*program);
  ASSERT_TRUE(synced.ok) << synced.error;
  EXPECT_EQ(synced.ok->size(), static_cast<size_t>(kLargeFolder));
  EXPECT_EQ(cached_inbox(), kLargeFolder);

  // A queued message, killed once the SMTP server has the login: the entry is not lost.
  json::Value message{{"to", {"jan@example.test"}}, {"cc", json::Value::array()}, {"bcc", json::Value::array()},
                      {"subject", "Objednavka"}, {"html", "<p>" + std::string(4 << 20, 'x') + "</p>"}};
  const int64_t entry = program->must("send_later", json::Value{{"accountId", account},
                                                                {"message", message},
                                                                {"sentFolder", nullptr},
                                                                {"sendAt", "2030-01-01T00:00:00Z"}});
  ASSERT_GT(entry, 0);
  {
    const fs::path events = smtp->dir() / "events";
    auto send = std::async(std::launch::async,
                           [&] { return program->call("outbox_send_now", json::Value{{"id", entry}}); });
    EXPECT_TRUE(kill_when(*program, send,
                          [&] { return read_text_file(events).find(" auth PLAIN ok") != std::string::npos; }))
        << "the send ended before the login was seen";
  }
  EXPECT_EQ(integrity(), "ok");
  const int64_t queued = count("SELECT count(*) FROM outbox WHERE id=" + std::to_string(entry));
  EXPECT_TRUE(queued == 1 || delivered() == 1) << "queued " << queued << ", delivered " << delivered();
  EXPECT_EQ(cached_inbox(), kLargeFolder);

  // Killed before MAIL: the message was on its way, so the next start never sends it on
  // its own; not in Sent, it waits as "možno odoslaná" until the user sends it anyway.
  // However the kill fell, the server ends with exactly one copy.
  program = start();
  ASSERT_TRUE(program->ok());
  if (queued == 1) {
    json::Value rows = program->must("outbox_list", json::Value::object());
    ASSERT_EQ(rows.size(), 1u);
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    while (rows.size() == 1 && rows[0]["status"] == "odosiela sa" && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      rows = program->must("outbox_list", json::Value::object());
    }
    if (rows.size() == 1 && rows[0]["status"] == "možno odoslaná") {
      EXPECT_EQ(delivered(), 0u);
      Reply anyway = program->call("outbox_send_now", json::Value{{"id", entry}});
      ASSERT_TRUE(anyway.ok) << anyway.error;
    }
    while (!program->must("outbox_list", json::Value::object()).empty() && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(delivered(), 1u);
  EXPECT_EQ(program->must("outbox_list", json::Value::object()), json::Value::array());
  synced = sync_whole_inbox(*program);
  ASSERT_TRUE(synced.ok) << synced.error;
  EXPECT_EQ(synced.ok->size(), static_cast<size_t>(kLargeFolder));
  program.reset();
  EXPECT_EQ(integrity(), "ok");
}

}  // namespace
}  // namespace tarvion::testing
