// Bulk actions and emptying a folder against a real Dovecot, behind a TLS front of our
// own that counts the connections opened and the longest command line sent.
//
//   seen, delete and junk over 10, 100, 1,000 and 5,000 refs, all in one folder and spread
//   over 10 folders: wall time, connections, longest line; seen over 5,000 refs of every
//   other UID (no two consecutive, so no ranges). The floor beside 5,000 in one folder:
//   one raw UID STORE of the same set over a session already logged in and selected.
//   empty_folder (for good) of a folder of 50,000 messages; its floor: the raw STORE and
//   EXPUNGE of a second such folder.
//
//   cmake --build build --target bench && build/bench/message_actions_bench [EMPTY_MESSAGES]
//
// Needs what the Dovecot peer needs (root, dovecot-imapd).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "mail/akcie.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_mail_server.hpp"
#include "mail/uid_set.hpp"
#include "store/accounts.hpp"
#include "store/store.hpp"
#include "tls/testing/tls_test_server.hpp"
#include "tls/tls_config.hpp"
#include "tls/tls_stream.hpp"
#include "vault/vault_backend.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

constexpr int kSizes[] = {10, 100, 1000, 5000};
constexpr int kSpread = 10;
constexpr int kOneFolder = 2 * (10 + 100 + 1000 + 5000);  // a block for delete, one for junk
constexpr int kPerSpreadFolder = kOneFolder / kSpread;

void seed_folder(const fs::path& dir, int count) {
  fs::create_directories(dir);
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.eml", i);
    std::ofstream(dir / name, std::ios::binary)
        << "From: Jana <jana@example.test>\nTo: tarvion@example.test\nSubject: Sprava " << i
        << "\nDate: 4 Nov 2026 10:00:00 +0100\nMessage-ID: <m" << i << "@example.test>\n\nAhoj " << i << ".\n";
  }
}

std::string slurp(const fs::path& p) {
  std::stringstream s;
  s << std::ifstream(p).rdbuf();
  return s.str();
}

// A raw TLS session, logged in, for the floors.
struct Raw {
  std::optional<TlsStream> tls;
  std::string acc;
  int tag = 0;

  // Reads until `tail` is in the text from `from` on; its position, or npos at the end.
  size_t until(std::string_view tail, size_t from = 0) {
    uint8_t buf[65536];
    for (;;) {
      if (auto at = acc.find(tail, from); at != std::string::npos) return at;
      from = acc.size() > tail.size() ? acc.size() - tail.size() : 0;
      auto n = tls->read(buf);
      if (!n || *n == 0) return std::string::npos;
      acc.append(reinterpret_cast<char*>(buf), *n);
    }
  }
  // Sends one command and reads to its tagged completion.
  void command(const std::string& text) {
    std::string t = "r" + std::to_string(++tag);
    acc = "\r\n";  // so that a tagged line first in the reply is found like any other
    (void)tls->write_all(t + " " + text + "\r\n");
    size_t at = until("\r\n" + t + " ");
    size_t end = at == std::string::npos ? at : until("\r\n", at + 2);
    if (end == std::string::npos || acc.compare(at, t.size() + 5, "\r\n" + t + " OK") != 0)
      std::fprintf(stderr, "raw %s: failed\n", text.substr(0, 40).c_str()), std::exit(1);
  }
};

Raw raw_session(const Account& a, const std::string& user, const std::string& password) {
  Raw r;
  auto sock = tcp_connect(a.imap_host, a.imap_port);
  auto config = imap_tls_client_config();
  auto tls = TlsStream::connect(std::move(*sock), *config, a.imap_host);
  if (!tls) std::fprintf(stderr, "raw: %s\n", tls.error().text.c_str()), std::exit(1);
  r.tls = std::move(*tls);
  r.until("\r\n");
  r.command("LOGIN \"" + user + "\" \"" + password + "\"");
  return r;
}

struct Front {
  std::unique_ptr<testing::TlsTestServer> server;
  std::shared_ptr<std::atomic<size_t>> longest = std::make_shared<std::atomic<size_t>>(0);
};

struct Figures {
  double ms = 0;
  size_t connections = 0;
  size_t longest = 0;
};

Figures measure(Front& front, const std::function<void()>& run) {
  size_t before = front.server->handshakes().size();
  front.longest->store(0);
  auto t = Clock::now();
  run();
  Figures f;
  f.ms = ms_since(t);
  front.server->wait_for_handshakes(before, std::chrono::milliseconds(100));
  f.connections = front.server->handshakes().size() - before;
  f.longest = front.longest->load();
  return f;
}

std::vector<MessageRef> refs_of(const Account& a, const std::string& folder, uint32_t first, int n, int step = 1) {
  std::vector<MessageRef> out;
  for (int i = 0; i < n; ++i) out.push_back({a.id, folder, first + static_cast<uint32_t>(i * step)});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int empty_count = argc > 1 ? std::atoi(argv[1]) : 50000;
  const fs::path root = fs::temp_directory_path() / ("message-actions-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "seed");
  auto t = Clock::now();
  seed_folder(root / "seed" / "Jeden", kOneFolder);
  for (int k = 0; k < kSpread; ++k) seed_folder(root / "seed" / ("Rozne" + std::to_string(k)), kPerSpreadFolder);
  seed_folder(root / "seed" / "Velky", empty_count);
  seed_folder(root / "seed" / "Velky2", empty_count);
  const std::string script = std::string(TARVION_SOURCE_DIR) + "/scripts/peers/dovecot";
  if (std::system(("'" + script + "' start '" + (root / "peer").string() + "' '" + (root / "seed").string() + "'").c_str()) != 0)
    return std::fprintf(stderr, "dovecot did not start\n"), 1;
  auto env = read_env(root / "peer" / "env");
  std::printf("seeded %d messages in %.1f s\n", kOneFolder * 2 + 2 * empty_count, ms_since(t) / 1000);

  // The front: implicit TLS outside, Dovecot's plain port inside.
  std::string ca = std::string(TARVION_SOURCE_DIR) + "/scripts/peers/make-test-ca";
  if (std::system(("'" + ca + "' '" + (root / "front").string() + "' >/dev/null").c_str()) != 0) return 1;
  std::ofstream(root / "cas.pem") << slurp(env["CA_FILE"]) << slurp(root / "front" / "ca.pem");
  ::setenv("SSL_CERT_FILE", (root / "cas.pem").c_str(), 1);
  Front front;
  testing::TlsTestServerOptions o;
  o.cert_chain_file = (root / "front" / "server-chain.pem").string();
  o.key_file = (root / "front" / "server.key").string();
  auto longest = front.longest;
  o.handler = testing::forward_handler(static_cast<uint16_t>(std::stoi(env["IMAP_PORT"])),
                                       [longest](const std::string& line) -> std::optional<std::string> {
                                         size_t n = line.size(), seen = longest->load();
                                         while (n > seen && !longest->compare_exchange_weak(seen, n)) {
                                         }
                                         return std::nullopt;
                                       });
  auto server = testing::TlsTestServer::start(std::move(o));
  if (!server) return std::fprintf(stderr, "front: %s\n", server.error().text.c_str()), 1;
  front.server = std::move(*server);

  vault_use_backend(std::make_shared<MemoryCredentials>());
  auto store = open_store(root / "data");
  if (!store) return 1;
  AccountInput in;
  in.email = "tarvion@example.test";
  in.imap_host = "127.0.0.1";
  in.imap_port = front.server->port();
  in.username = env["USER"];
  in.password = env["PASSWORD"];
  auto account = account_insert(*store, in);
  if (!account) return std::fprintf(stderr, "account\n"), 1;
  const Account& a = *account;
  ImapMailServer mail_server;
  const std::map<std::string, std::string> targets = {{a.id + ":Junk", "Junk"}};

  // Dovecot builds its indexes on the first SELECT; that is not ours to measure.
  t = Clock::now();
  {
    auto s = imap_connect(a);
    for (std::string f : {"Jeden", "Velky", "Velky2", "Junk"}) (void)imap::imap_select(*s, f);
    for (int k = 0; k < kSpread; ++k) (void)imap::imap_select(*s, "Rozne" + std::to_string(k));
    (void)imap_logout(*s);
  }
  std::printf("first SELECTs (Dovecot indexing) %.1f s\n\n", ms_since(t) / 1000);

  auto run_bulk = [&](const std::vector<MessageRef>& refs, const std::string& action) {
    auto n = bulk(*store, mail_server, refs, action, targets);
    if (!n || *n != refs.size()) std::fprintf(stderr, "bulk %s failed\n", action.c_str()), std::exit(1);
  };
  auto row = [](const char* action, const char* layout, int n, const Figures& f) {
    std::printf("%-7s %-12s %5d refs %9.1f ms  %3zu connections  longest line %6zu B\n", action, layout, n, f.ms,
                f.connections, f.longest);
  };

  Raw raw = raw_session(a, env["USER"], env["PASSWORD"]);
  raw.command("SELECT Jeden");
  double floor_5000 = 0, bulk_5000 = 0;
  for (int n : kSizes) {
    std::vector<uint32_t> uids;
    for (int i = 1; i <= n; ++i) uids.push_back(static_cast<uint32_t>(i));
    std::string set = uid_ranges(uids)[0];
    auto ft = Clock::now();
    raw.command("UID STORE " + set + " +FLAGS (\\Seen)");
    double floor = ms_since(ft);
    raw.command("UID STORE " + set + " -FLAGS (\\Seen)");
    Figures f = measure(front, [&] { run_bulk(refs_of(a, "Jeden", 1, n), "seen"); });
    row("seen", "one folder", n, f);
    std::printf("        floor: one raw UID STORE %9.1f ms\n", floor);
    if (n == 5000) floor_5000 = floor, bulk_5000 = f.ms;
  }
  {
    // Every other UID: no ranges, the set as long as it gets.
    std::vector<uint32_t> uids;
    for (int i = 0; i < 5000; ++i) uids.push_back(static_cast<uint32_t>(1 + 2 * i));
    auto sets = uid_ranges(uids);
    auto ft = Clock::now();
    for (const auto& s : sets) raw.command("UID STORE " + s + " +FLAGS (\\Flagged)");
    double floor = ms_since(ft);
    Figures f = measure(front, [&] { run_bulk(refs_of(a, "Jeden", 1, 5000, 2), "unflag"); });
    row("unflag", "every other", 5000, f);
    std::printf("        floor: raw UID STORE (%zu lines) %9.1f ms\n", sets.size(), floor);
  }
  raw.command("LOGOUT");

  for (const char* action : {"delete", "junk"}) {
    uint32_t next = std::string(action) == "delete" ? 1 : kOneFolder / 2 + 1;
    for (int n : kSizes) {
      row(action, "one folder", n, measure(front, [&] { run_bulk(refs_of(a, "Jeden", next, n), action); }));
      next += static_cast<uint32_t>(n);
    }
  }
  for (const char* action : {"seen", "delete", "junk"}) {
    uint32_t next = std::string(action) == "junk" ? kPerSpreadFolder / 2 + 1 : 1;
    for (int n : kSizes) {
      std::vector<MessageRef> refs;
      for (int k = 0; k < kSpread; ++k) {
        auto part = refs_of(a, "Rozne" + std::to_string(k), next, n / kSpread);
        refs.insert(refs.end(), part.begin(), part.end());
      }
      row(action, "10 folders", n, measure(front, [&] { run_bulk(refs, action); }));
      if (std::string(action) != "seen") next += static_cast<uint32_t>(n / kSpread);
    }
  }
  std::printf("\n5,000 refs in one folder, seen: %.1f ms = %.2f x the raw UID STORE (%.1f ms)\n", bulk_5000,
              bulk_5000 / floor_5000, floor_5000);

  // The same straight to Dovecot's implicit-TLS port, without the counting front, and what
  // one connection costs on its own (connect, TLS, login, LOGOUT) both ways.
  {
    AccountInput d = in;
    d.imap_port = static_cast<uint16_t>(std::stoi(env["IMAPS_PORT"]));
    auto direct = account_insert(*store, d);
    if (!direct) return 1;
    // Junk now holds the 6,110 messages junked from Jeden above, as UIDs 1 to 6,110.
    Raw r = raw_session(*direct, env["USER"], env["PASSWORD"]);
    r.command("SELECT Junk");
    for (int round = 0; round < 3; ++round) {
      r.command("UID STORE 1:5000 -FLAGS (\\Seen)");
      auto ft = Clock::now();
      r.command("UID STORE 1:5000 +FLAGS (\\Seen)");
      double floor = ms_since(ft);
      r.command("UID STORE 1:5000 -FLAGS (\\Seen)");
      auto bt = Clock::now();
      auto n = bulk(*store, mail_server, refs_of(*direct, "Junk", 1, 5000), "seen", targets);
      if (!n) return 1;
      double ms = ms_since(bt);
      std::printf("direct: 5,000 refs seen %.1f ms = %.2f x the raw UID STORE (%.1f ms)\n", ms, ms / floor, floor);
    }
    r.command("LOGOUT");
    for (const Account* via : {&a, static_cast<const Account*>(&*direct)}) {
      auto ct = Clock::now();
      for (int i = 0; i < 5; ++i) {
        auto s = imap_connect(*via);
        if (!s) return 1;
        (void)imap_logout(*s);
      }
      std::printf("one connection alone (%s): %.1f ms\n", via == &a ? "through the front" : "direct", ms_since(ct) / 5);
    }
  }
  std::printf("\n");

  uint32_t emptied = 0;
  Figures e = measure(front, [&] {
    auto n = empty_folder(*store, mail_server, a.id, "Velky", true, std::nullopt);
    if (!n) std::fprintf(stderr, "empty: %s\n", core_error_display(n.error()).c_str()), std::exit(1);
    emptied = *n;
  });
  std::printf("empty_folder for good: %u messages %9.1f ms  %zu connections  longest line %zu B\n", emptied, e.ms,
              e.connections, e.longest);
  Raw second = raw_session(a, env["USER"], env["PASSWORD"]);
  second.command("SELECT Velky2");
  auto ft = Clock::now();
  second.command("STORE 1:" + std::to_string(empty_count) + " +FLAGS.SILENT (\\Deleted)");
  second.command("EXPUNGE");
  std::printf("        floor: raw STORE and EXPUNGE %9.1f ms\n", ms_since(ft));
  second.command("LOGOUT");

  front.server.reset();
  std::system(("'" + script + "' stop '" + (root / "peer").string() + "'").c_str());
  fs::remove_all(root);
  return 0;
}
