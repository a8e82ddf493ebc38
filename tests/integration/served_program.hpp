// The program as a user runs it, `tarvion --serve --port 0`, as a child process driven
// over its IPC, and killed with SIGKILL at a chosen moment (no flush, no clean-up).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fstream>

#include "base/json_read.hpp"
#include "http/http_client.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace tarvion::testing {

inline const std::string kProgram = std::string(TARVION_BINARY_DIR) + "/tarvion";

// The answer of one IPC call: the value, or the error text.
struct Reply {
  std::optional<json::Value> ok;
  std::string error;
};

// `tarvion --serve --port 0` with extra environment, its address read from standard output.
class Program {
 public:
  Program(const std::map<std::string, std::string>& env, const std::filesystem::path& log) {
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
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
  // http://127.0.0.1:PORT
  const std::string& base() const { return base_; }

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

  // Ends it as the desktop does (SIGTERM) and answers its exit code.
  int stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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


// Kills the program once `seen` holds while `call` runs; false when the call ended first
// (the program is then killed all the same).
inline bool kill_when(Program& program, std::future<Reply>& call, const std::function<bool()>& seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  auto running = [&] { return call.wait_for(std::chrono::seconds(0)) != std::future_status::ready; };
  while (!seen() && running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(500));
  const bool during = running();
  program.kill_now();
  Reply r = call.get();
  if (during) {
    EXPECT_FALSE(r.ok) << "answered although killed";
  }
  return during;
}

// Dovecot, the SMTP peer with Dovecot's user, and gnome-keyring, for the program started
// from here: its environment trusts both test CAs (so does this process's IPC client) and
// keeps its data under `home`.
struct ServedMailTest : ::testing::Test {
  explicit ServedMailTest(const std::string& name) : home(name) {}

  TempDir home;
  std::unique_ptr<Peer> dovecot, smtp, keyring;
  std::map<std::string, std::string> env;

  std::filesystem::path store_path() const { return home / "data/sk.tarvion.mail/tarvion.sqlite"; }

  // Called under ASSERT_NO_FATAL_FAILURE.
  void start_peers(const std::string& dovecot_args = "") {
    dovecot = std::make_unique<Peer>("dovecot", dovecot_args);
    ASSERT_TRUE(dovecot->ok());
    smtp = std::make_unique<Peer>("smtp", "--user='" + dovecot->get("USER") + "' --password='" +
                                              dovecot->get("PASSWORD") + "'");
    ASSERT_TRUE(smtp->ok());
    keyring = std::make_unique<Peer>("gnome-keyring");
    ASSERT_TRUE(keyring->ok());
    const std::filesystem::path bundle = home / "ca.pem";
    std::ofstream(bundle) << read_text_file(dovecot->get("CA_FILE")) << read_text_file(smtp->get("CA"));
    ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
    env = {{"XDG_DATA_HOME", (home / "data").string()},
           {"XDG_CACHE_HOME", (home / "cache").string()},
           {"SSL_CERT_FILE", bundle.string()},
           {"DBUS_SESSION_BUS_ADDRESS", keyring->get("DBUS_SESSION_BUS_ADDRESS")},
           {"XDG_RUNTIME_DIR", keyring->get("XDG_RUNTIME_DIR")},
           // The first scheduler pass at once, not after the program's 8 s.
           {"TARVION_TEST_FIRST_PASS_MS", "0"}};
  }
  void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

  std::unique_ptr<Program> start() {
    auto p = std::make_unique<Program>(env, home / "stderr.log");
    EXPECT_TRUE(p->ok()) << read_text_file(home / "stderr.log");
    return p;
  }
};

}  // namespace tarvion::testing
