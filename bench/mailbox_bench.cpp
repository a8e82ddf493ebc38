// Synchronising every inbox and opening a large message, against a real Dovecot:
// three accounts on a mailbox of 10,000 messages, the first call with an empty cache
// (cold) and the second over a full one (warm), each with its time and the peak memory;
// then the time from the get_message call to its answer for a message of about 100 KB.
//
//   cmake --build build --target bench && build/bench/mailbox_bench [MESSAGES]
//
// Needs what the Dovecot peer needs (root, dovecot-imapd).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include "commands/citanie.hpp"
#include "commands/synchronizacia.hpp"
#include "bench_util.hpp"
#include "store/accounts.hpp"
#include "profile/profile_store.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"
#include "vault/vault_backend.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

// `count` small messages, every fifth with an attachment, and last a large HTML one.
void seed(const fs::path& dir, int count) {
  fs::create_directories(dir);
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.eml", i);
    std::ofstream f(dir / name, std::ios::binary);
    f << "From: Jana Vzorova <jana" << i % 97 << "@example.test>\nTo: tarvion@example.test\n"
      << "Subject: Sprava " << i << "\nDate: " << 1 + i % 28 << " Nov 2026 10:" << 10 + i % 50 << ":00 +0100\n"
      << "Message-ID: <m" << i << "@example.test>\n"
      << "Content-Type: " << (i % 5 ? "text/plain; charset=utf-8" : "multipart/mixed; boundary=x") << "\n\n"
      << "Dobry den, podklady k cislu " << i << ".\n";
  }
  std::ofstream f(dir / "999999.eml", std::ios::binary);
  f << "From: Jana <jana@example.test>\nTo: tarvion@example.test\nSubject: Velka\n"
    << "Date: 30 Nov 2026 12:00:00 +0100\nMessage-ID: <big@example.test>\nMIME-Version: 1.0\n"
    << "Content-Type: text/html; charset=utf-8\n\n<html><body>";
  for (int i = 0; i < 1600; ++i) f << "<p class=\"x\">Riadok " << i << " <a href=\"https://example.test/" << i << "\">odkaz</a></p>\n";
  f << "</body></html>\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = argc > 1 ? std::atoi(argv[1]) : 10000;
  const fs::path root = fs::temp_directory_path() / ("mailbox-bench-" + std::to_string(::getpid()));
  seed(root / "seed", messages);
  std::optional<DovecotPeer> peer;
  peer.emplace(root, root / "seed");
  if (!peer->ok()) return 1;
  auto& env = peer->env;
  vault_use_backend(std::make_shared<MemoryCredentials>());
  auto store = open_store(root / "t.sqlite");
  if (!store) return 1;

  std::string first_id;
  for (int i = 0; i < 3; ++i) {
    AccountInput in;
    in.email = "ucet" + std::to_string(i) + "@example.test";
    in.imap_host = "127.0.0.1";
    in.imap_port = static_cast<uint16_t>(std::stoi(env["IMAPS_PORT"]));
    in.username = env["USER"];
    in.password = env["PASSWORD"];
    auto a = account_insert(*store, in);
    if (!a) return 1;
    if (first_id.empty()) first_id = a->id;
  }
  const auto ops = app::real_mailbox_ops();
  struct Config {
    const char* what;
    uint32_t days, limit;
  };
  for (const Config c : {Config{"days 90, page 100 (600 headers each)", 90, 100},
                         Config{"days 0, page 10000 (10000 headers each)", 0, 10000}}) {
    auto p = load_profile(*store);
    p->sync.days = c.days;
    (void)save_profile(*store, *p);
    for (const char* phase : {"cold", "warm"}) {
      reset_peak();
      auto t = Clock::now();
      auto rows = app::sync_all_inboxes(*store, ops, c.limit);
      std::printf("sync_all_inboxes 3 x %d, %s, %s: %.1f ms, peak %.1f MiB, %zu rows%s\n", messages, c.what, phase,
                  ms_since(t), peak_mib(), rows ? rows->size() : 0, rows ? "" : " (failed)");
    }
    // The next configuration starts cold again.
    auto list = account_list(*store);
    for (const auto& a : *list) (void)reconcile_folder(*store, a.id, "INBOX", {}, true);
  }
  const uint32_t big_uid = static_cast<uint32_t>(messages + 1);
  for (int i = 0; i < 3; ++i) {
    auto t = Clock::now();
    auto d = app::get_message(*store, ops, first_id, "INBOX", big_uid);
    std::printf("get_message of a %zu-byte HTML message: %.1f ms%s\n", d && d->html ? d->html->size() : 0, ms_since(t),
                d ? "" : " (failed)");
  }
  peer.reset();
  fs::remove_all(root);
  return 0;
}
