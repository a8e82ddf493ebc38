// Header sync of a large mailbox: a Dovecot INBOX of 100,000 messages, the newest 1,500
// headers by count (into an empty cache and into a full one) and by a 90-day window, into
// the cache. Prints each stage (connect and login, SELECT, SEARCH, FETCH, parse, LOGOUT,
// cache upsert) with the peak memory added, and beside it the floor: the same LOGIN,
// SELECT, FETCH and LOGOUT sent raw over one TLS connection, each read to its end.
//
//   cmake --build build --target bench && build/bench/imap_sync_bench [MESSAGES]
//
// Needs what the Dovecot peer needs (root, dovecot-imapd). Every message is seeded "now",
// so the 90-day SEARCH matches the whole folder: its worst case.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "raw_imap.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_client_sync.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"
#include "tls/tls_config.hpp"
#include "tls/tls_stream.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

constexpr uint32_t kLimit = 1500;

void seed(const fs::path& dir, int count) {
  fs::create_directories(dir);
  const char* words[] = {"faktúra", "objednávka", "stretnutie", "zmluva", "rozpočet", "dodávka", "porada"};
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.eml", i);
    std::ofstream f(dir / name, std::ios::binary);
    f << "From: =?UTF-8?Q?Jana_Vzorov=C3=A1?= <jana" << i % 97 << "@example.test>\n"
      << "To: tarvion@example.test\nSubject: " << words[i % 7] << " č. " << i << "\n"
      << "Date: " << 1 + i % 28 << " Nov 2026 " << 10 + i % 12 << ":" << 10 + i % 50 << ":00 +0100\n"
      << "Message-ID: <m" << i << "@example.test>\n"
      << (i % 3 ? "References: <root" + std::to_string(i / 3) + "@example.test>\n" : std::string())
      << "Content-Type: " << (i % 5 ? "text/plain; charset=utf-8" : "multipart/mixed; boundary=x") << "\n\n"
      << "Dobrý deň, posielam podklady k číslu " << i << ".\n";
  }
}

struct Stages {
  double connect = 0, select = 0, search = 0, fetch = 0, parse = 0, upsert = 0, logout = 0;
  double peak = 0;
  size_t records = 0;
};

Stages run_sync(const Account& a, const Store& store, uint32_t days) {
  Stages st;
  reset_peak();
  auto t = Clock::now();
  auto s = imap_connect(a);
  if (!s) std::fprintf(stderr, "connect: %s\n", core_error_display(s.error()).c_str()), std::exit(1);
  st.connect = ms_since(t);
  t = Clock::now();
  auto box = imap::imap_select(*s, "INBOX");
  st.select = ms_since(t);
  std::vector<std::string> sets;
  if (days == 0) {
    sets.push_back(newest_sequence_set(box->exists, kLimit));
  } else {
    t = Clock::now();
    auto found = imap::session_uid_search(*s, "SINCE " + imap_date_days_before(utc_now(), days));
    std::vector<uint32_t> uids(found->begin(), found->end());
    if (uids.size() > kLimit) uids.erase(uids.begin(), uids.end() - kLimit);
    sets = uid_set_chunks(uids);
    st.search = ms_since(t);
  }
  std::vector<MessageSummary> out;
  for (const std::string& set : sets) {
    t = Clock::now();
    auto got = days == 0 ? imap::session_fetch(*s, set, kHeaderFetchItems) : imap::imap_uid_fetch(*s, set, kHeaderFetchItems);
    if (!got) std::fprintf(stderr, "fetch: %s\n", imap::imap_error_text(got.error()).c_str()), std::exit(1);
    st.fetch += ms_since(t);
    t = Clock::now();
    for (const auto& r : *got)
      if (r.uid) out.push_back(summary_from_fetch(r, a.id, "INBOX"));
    st.parse += ms_since(t);
  }
  t = Clock::now();
  sort_headers(out);
  st.parse += ms_since(t);
  st.records = out.size();
  t = Clock::now();
  (void)imap_logout(*s);
  st.logout = ms_since(t);
  t = Clock::now();
  if (auto u = upsert_headers(store, a.id, "INBOX", out); !u) std::fprintf(stderr, "upsert failed\n");
  st.upsert = ms_since(t);
  st.peak = peak_mib();
  return st;
}

// The floor: the same road written by hand over one TLS connection (raw_imap.hpp), each
// reply read to its tagged completion and not parsed.
Stages raw_sync(const Account& a, const std::string& user, const std::string& password, const std::string& fetch,
                const TlsConfig& config) {
  Stages st;
  RawImap raw(a.imap_host, a.imap_port, config);
  st.connect = raw.connect_ms + raw.tls_ms + raw.command("r1", "LOGIN \"" + user + "\" \"" + password + "\"");
  st.select = raw.command("r2", "SELECT INBOX");
  st.fetch = raw.command("r3", fetch);
  st.logout = raw.command("r4", "LOGOUT");
  return st;
}

double total(const Stages& s) { return s.connect + s.select + s.search + s.fetch + s.parse + s.upsert + s.logout; }

// The run whose total is the median one.
Stages middle(std::vector<Stages> v) {
  std::sort(v.begin(), v.end(), [](const Stages& x, const Stages& y) { return total(x) < total(y); });
  return v[v.size() / 2];
}

void print(const char* name, const Stages& s) {
  std::printf("%-34s total %8.1f ms, records %zu\n", name, total(s), s.records);
  std::printf("  connect+login %8.1f ms\n  SELECT        %8.1f ms\n  SEARCH        %8.1f ms\n"
              "  FETCH         %8.1f ms\n  parse         %8.1f ms\n  LOGOUT        %8.1f ms\n  cache upsert  %8.1f ms\n  peak RSS      %8.1f MiB\n",
              s.connect, s.select, s.search, s.fetch, s.parse, s.logout, s.upsert, s.peak);
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 100'000;
  fs::path dir = fs::temp_directory_path() / ("tarvion-imap-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto t = Clock::now();
  seed(dir / "seed", count);
  std::string script = std::string(TARVION_SOURCE_DIR) + "/scripts/peers/dovecot";
  std::string start = "'" + script + "' start '" + (dir / "peer").string() + "' '" + (dir / "seed").string() + "'";
  if (std::system(start.c_str()) != 0) return std::fprintf(stderr, "dovecot did not start\n"), 1;
  std::printf("seeded %d messages in %.1f s\n", count, ms_since(t) / 1000);
  auto env = read_env(dir / "peer" / "env");
  ::setenv("SSL_CERT_FILE", env["CA_FILE"].c_str(), 1);
  vault_use_backend(std::make_shared<MemoryCredentials>());
  Account a;
  a.id = "bench-account";
  a.imap_host = "127.0.0.1";
  a.imap_port = static_cast<uint16_t>(std::stoi(env["IMAPS_PORT"]));
  a.username = env["USER"];
  (void)vault_set(a.id, env["PASSWORD"]);
  auto store = open_store(dir / "data");
  if (!store) return std::fprintf(stderr, "store\n"), 1;

  // Dovecot builds its index on the first SELECT; that is not ours to measure.
  t = Clock::now();
  {
    auto s = imap_connect(a);
    if (s) (void)imap::imap_select(*s, "INBOX"), (void)imap_logout(*s);
  }
  std::printf("first SELECT (Dovecot indexing) %.1f s\n", ms_since(t) / 1000);

  // Cold: an empty cache (a new store) before every run; warm: the same headers cached already. Each
  // figure is the run with the median total of kRuns, the floor's too.
  constexpr int kRuns = 5;
  auto raw_config = build_tls_config(TlsConfigKind::Imap);
  if (!raw_config) return std::fprintf(stderr, "TLS configuration\n"), 1;
  const uint32_t first = count > static_cast<int>(kLimit) ? count - kLimit + 1 : 1;
  const std::string fetch =
      "FETCH " + std::to_string(first) + ":" + std::to_string(count) + " " + std::string(kHeaderFetchItems);
  std::vector<Stages> floor, cold, warm, window;
  for (int i = 0; i < kRuns; ++i) {
    floor.push_back(raw_sync(a, env["USER"], env["PASSWORD"], fetch, *raw_config));
    // A new store each time: rows deleted and written again would reuse row ids the
    // search index has covered already and be indexed at once, which a first sync is not.
    store = open_store(dir / ("data-" + std::to_string(i)));
    if (!store) return std::fprintf(stderr, "store\n"), 1;
    cold.push_back(run_sync(a, *store, 0));
    warm.push_back(run_sync(a, *store, 0));
    window.push_back(run_sync(a, *store, 90));
  }
  const Stages f = middle(floor), c = middle(cold), w = middle(warm);
  print("floor (raw LOGIN-SELECT-FETCH-LOGOUT)", f);
  print("by count, cold (empty cache)", c);
  print("by count, warm (headers cached)", w);
  print("by 90-day window, warm", middle(window));
  std::printf("by count: cold %.2fx, warm %.2fx the floor (goal 1.2x)\n", total(c) / total(f), total(w) / total(f));
  std::system(("'" + script + "' stop '" + (dir / "peer").string() + "'").c_str());
  fs::remove_all(dir);
  return 0;
}
