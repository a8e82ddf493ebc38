// Forwarding the attachments of one message, against a real Dovecot: messages with 1, 10
// and 50 attachments of 200 KB each. For each, the time of forward_attachments and the
// bytes Dovecot sent for it (its own "out=" count of the session), beside the floor of one
// plain download of the same message measured in the same run, and the cost of taking
// the attachments one download each, as a comparison.
//
//   cmake --build build --target bench && build/bench/prilohy_bench
//
// Needs what the Dovecot peer needs (root, dovecot-imapd).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include <unistd.h>

#include "base/base64.hpp"
#include "bench_util.hpp"
#include "commands/mailbox_instance.hpp"
#include "mail/attachment_forward.hpp"
#include "mail/imap_client_messages.hpp"
#include "mail/imap_mail_server.hpp"
#include "store/accounts.hpp"
#include "store/store.hpp"
#include "vault/vault_backend.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

constexpr int kCounts[] = {1, 10, 50};
constexpr size_t kPartBytes = 200 * 1024;

void seed(const fs::path& dir) {
  fs::create_directories(dir);
  std::string part(kPartBytes, '\0');
  for (size_t i = 0; i < part.size(); ++i) part[i] = static_cast<char>(i * 131 + i / 251);
  std::string b64 = base64_encode(part), lines;
  for (size_t i = 0; i < b64.size(); i += 76) lines += b64.substr(i, 76) + "\n";
  int n = 0;
  for (int count : kCounts) {
    std::ofstream f(dir / ("0" + std::to_string(++n) + ".eml"), std::ios::binary);
    f << "From: Jana <jana@example.test>\nTo: tarvion@example.test\nSubject: Prilohy " << count
      << "\nDate: 30 Nov 2026 12:00:00 +0100\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
      << "--b\nContent-Type: text/plain\n\nV prilohe.\n";
    for (int i = 0; i < count; ++i)
      f << "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"p" << i
        << ".bin\"\nContent-Transfer-Encoding: base64\n\n"
        << lines;
    f << "--b--\n";
  }
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Bytes Dovecot sent in the sessions logged after `from`, waiting for `sessions` of them.
size_t sent_since(const fs::path& log, size_t from, size_t sessions) {
  static const std::regex logged_out("Logged out in=\\d+ out=(\\d+)");
  for (int i = 0; i < 200; ++i) {
    std::string text = read_all(log).substr(from);
    size_t total = 0, found = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), logged_out); it != std::sregex_iterator(); ++it) {
      total += std::stoul((*it)[1]);
      ++found;
    }
    if (found >= sessions) return total;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("prilohy-bench-" + std::to_string(::getpid()));
  seed(root / "seed");
  std::optional<DovecotPeer> peer;
  peer.emplace(root, root / "seed");
  if (!peer->ok()) return 1;
  auto& env = peer->env;
  vault_use_backend(std::make_shared<MemoryCredentials>());
  auto store = open_store(root / "t.sqlite");
  if (!store) return 1;
  AccountInput in;
  in.email = "tarvion@example.test";
  in.imap_host = "127.0.0.1";
  in.imap_port = static_cast<uint16_t>(std::stoi(env["IMAPS_PORT"]));
  in.username = env["USER"];
  in.password = env["PASSWORD"];
  auto account = account_insert(*store, in);
  if (!account) return 1;
  const fs::path log = env["LOG"];
  const auto ops = app::real_mailbox_ops();

  // One login, one download: a server of its own for each, which keeps nothing after.
  const auto fetch_alone = [&](uint32_t uid, size_t index) {
    return ImapMailServer().fetch_attachment(*account, "INBOX", uid, index);
  };
  uint32_t uid = 0;
  for (int count : kCounts) {
    ++uid;
    // Floor: one plain download and parse of the whole message.
    size_t at = read_all(log).size();
    auto t = Clock::now();
    auto one = fetch_alone(uid, 0);
    const double floor_ms = ms_since(t);
    const size_t floor_bytes = sent_since(log, at, 1);

    at = read_all(log).size();
    t = Clock::now();
    auto got = forward_attachments(*store, ops, account->id, "INBOX", uid, static_cast<uint64_t>(count));
    const double ms = ms_since(t);
    const size_t bytes = sent_since(log, at, 1);

    // One download per attachment, for comparison.
    at = read_all(log).size();
    t = Clock::now();
    bool each_ok = true;
    for (int i = 0; i < count; ++i) each_ok = each_ok && fetch_alone(uid, static_cast<size_t>(i));
    const double each_ms = ms_since(t);
    const size_t each_bytes = sent_since(log, at, static_cast<size_t>(count));

    std::printf("forward_attachments %2d x 200 KB: %8.1f ms, %10zu bytes fetched%s | floor (one download): %8.1f ms, "
                "%10zu bytes%s | one download each: %8.1f ms, %10zu bytes%s\n",
                count, ms, bytes, got ? "" : " (failed)", floor_ms, floor_bytes, one ? "" : " (failed)", each_ms,
                each_bytes, each_ok ? "" : " (failed)");
  }
  peer.reset();
  fs::remove_all(root);
  return 0;
}
