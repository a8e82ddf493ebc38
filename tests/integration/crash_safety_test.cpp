// Crash safety of the program as a user runs it (`tarvion --serve`, driven over its IPC,
// with Dovecot, the SMTP peer and gnome-keyring): killed with SIGKILL while it writes a
// large folder's sync and while it sends a queued message, it loses nothing committed;
// the next start opens the store, SQLite's integrity check answers "ok", the next sync
// completes and the queued message still goes out.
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

#include "base/json_read.hpp"
#include "http/http_client.hpp"
#include "store/db.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace tarvion::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kProgram = std::string(TARVION_BINARY_DIR) + "/tarvion";
constexpr int kLargeFolder = 8000;

// The answer of one IPC call: the value, or the error text.
struct Reply {
  std::optional<json::Value> ok;
  std::string error;
};

// `tarvion --serve --port 0` with extra environment, its address read from standard output.
class Program {
 public:
  Program(const std::map<std::string, std::string>& env, const fs::path& log) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      if (!env.contains(v.substr(0, v.find('=')))) vars.push_back(v);
    }
    for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
    std::vector<char*> envp;  // made before the fork: the child only calls what is safe there
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      if (int f = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600); f >= 0) ::dup2(f, 2);
      ::close(out[0]);
      ::close(out[1]);
      const char* argv[] = {kProgram.c_str(), "--serve", "--port", "0", nullptr};
      ::execve(kProgram.c_str(), const_cast<char**>(argv), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
    std::string line;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[256];
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
    // http://127.0.0.1:PORT/#token=TOKEN
    const size_t slash = line.find("/#token=");
    if (!line.starts_with("http://127.0.0.1:") || slash == std::string::npos) return;
    base_ = line.substr(0, slash);
    token_ = line.substr(slash + 8, line.find('\n') - slash - 8);
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool ok() const { return !token_.empty(); }

  Reply call(const std::string& cmd, const json::Value& args) const {
    http::Request r;
    r.method = "POST";
    r.url = base_ + "/ipc";
    r.headers = {{"X-Tarvion-Token", token_}, {"Content-Type", "application/json"}};
    r.body = json::Value{{"cmd", cmd}, {"args", args}}.dump();
    r.timeout = std::chrono::minutes(3);
    auto got = http::send(std::move(r));
    if (!got) return {std::nullopt, "transport: " + got.error().description};
    auto v = json::Value::parse(got->body, nullptr, false);
    if (v.is_object() && v.contains("ok")) return {v["ok"], {}};
    if (v.is_object() && v.contains("error") && v["error"].is_string()) return {std::nullopt, v["error"]};
    return {std::nullopt, "status " + std::to_string(got->status) + ": " + got->body};
  }

  json::Value must(const std::string& cmd, const json::Value& args) const {
    Reply r = call(cmd, args);
    EXPECT_TRUE(r.ok) << cmd << ": " << r.error;
    return r.ok ? *r.ok : json::Value();
  }

  // No flush, no clean-up: the process is gone at once.
  void kill_now() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string base_, token_;
};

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

// Kills the program once `seen` holds while `call` runs; false when the call ended first
// (the program is then killed all the same).
bool kill_when(Program& program, std::future<Reply>& call, const std::function<bool()>& seen) {
  const auto deadline = Clock::now() + std::chrono::minutes(2);
  auto running = [&] { return call.wait_for(std::chrono::seconds(0)) != std::future_status::ready; };
  while (!seen() && running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(500));
  const bool during = running();
  program.kill_now();
  Reply r = call.get();
  if (during) {
    EXPECT_FALSE(r.ok) << "answered although killed";
  }
  return during;
}

uintmax_t file_size_or_zero(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

struct CrashSafety : ::testing::Test {
  TempDir seed{"crash-seed"};
  TempDir home{"crash-home"};
  std::unique_ptr<Peer> dovecot, smtp, keyring;
  std::map<std::string, std::string> env;
  std::string account;

  fs::path store_path() const { return home / "data/sk.tarvion.mail/tarvion.sqlite"; }

  void SetUp() override {
    seed_large_folder(seed.path());
    dovecot = std::make_unique<Peer>("dovecot", "'" + seed.path().string() + "'");
    ASSERT_TRUE(dovecot->ok());
    smtp = std::make_unique<Peer>("smtp", "--user='" + dovecot->get("USER") + "' --password='" +
                                              dovecot->get("PASSWORD") + "'");
    ASSERT_TRUE(smtp->ok());
    keyring = std::make_unique<Peer>("gnome-keyring");
    ASSERT_TRUE(keyring->ok());
    const fs::path bundle = home / "ca.pem";
    std::ofstream(bundle) << read_text_file(dovecot->get("CA_FILE")) << read_text_file(smtp->get("CA"));
    ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);  // for this test's own IPC client too
    env = {{"XDG_DATA_HOME", (home / "data").string()},
           {"XDG_CACHE_HOME", (home / "cache").string()},
           {"SSL_CERT_FILE", bundle.string()},
           {"DBUS_SESSION_BUS_ADDRESS", keyring->get("DBUS_SESSION_BUS_ADDRESS")},
           {"XDG_RUNTIME_DIR", keyring->get("XDG_RUNTIME_DIR")}};
  }
  void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

  std::unique_ptr<Program> start() {
    auto p = std::make_unique<Program>(env, home / "stderr.log");
    EXPECT_TRUE(p->ok()) << read_text_file(home / "stderr.log");
    return p;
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

  program = start();
  ASSERT_TRUE(program->ok());
  if (queued == 1) {
    EXPECT_EQ(program->must("outbox_list", json::Value::object()).size(), 1u);
    EXPECT_TRUE(program->call("outbox_send_now", json::Value{{"id", entry}}).ok);
  }
  EXPECT_GE(delivered(), 1u);
  EXPECT_EQ(program->must("outbox_list", json::Value::object()), json::Value::array());
  synced = sync_whole_inbox(*program);
  ASSERT_TRUE(synced.ok) << synced.error;
  EXPECT_EQ(synced.ok->size(), static_cast<size_t>(kLargeFolder));
  program.reset();
  EXPECT_EQ(integrity(), "ok");
}

}  // namespace
}  // namespace tarvion::testing
