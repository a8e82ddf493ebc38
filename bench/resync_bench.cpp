// A sync of an INBOX whose headers are cached already, and what a folder list meets while
// the store is busy, on a Dovecot INBOX of N messages all cached, beside floors measured in
// the same run:
//
//   1. nothing changed: sync_folder (the default page, the window of the newest 1000)
//      beside the raw floor of connect, TLS, LOGIN, EXAMINE and LOGOUT over one connection,
//      and beside the same with the window's flags fetched (what the re-sync cannot skip);
//   2. one flag changed by another client before each sync, the same floors, then the same
//      re-sync step by step beside the raw floor taken right after such a change (the
//      server brings its view of the folder up to date at the next SELECT: its own share);
//   3. the wait of a list of another folder (folder_messages, 100 rows) while re-syncs run,
//      the store holding 3 x N rows (N in INBOX, 2 x N in a second folder), beside the same
//      list on the idle store;
//   4. the same list while the search index fills in the background (the store as an older
//      program left it: no index), beside the list on the idle store.
//
//   cmake --build build --target resync_bench
//   build/bench/resync_bench [N ...]        (default 10000 100000; 1000000 on request)
//
// Needs what the Dovecot peer needs (root, dovecot-imapd).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_set>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.hpp"
#include "inbox_seed.hpp"
#include "index_fill.hpp"
#include "mail/folder_sync.hpp"
#include "mail/imap_client_sync.hpp"
#include "mail/imap_mail_server.hpp"
#include "profile/profile_store.hpp"
#include "raw_imap.hpp"
#include "store/accounts.hpp"
#include "store/folder_state.hpp"
#include "store/search_index.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"
#include "tls/tls_config.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

constexpr int kRuns = 7;
constexpr const char* kOther = "Archív";


// Rows of the second folder, written straight into the cache.
void fill_other(const Store& store, const std::string& account_id, int count) {
  std::vector<MessageSummary> batch;
  for (int i = 1; i <= count; ++i) {
    MessageSummary m;
    m.uid = static_cast<uint32_t>(i);
    m.subject = "archív č. " + std::to_string(i);
    m.from_name = "Peter";
    m.from_email = "peter@example.test";
    m.date = "2025-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "T10:00:00+00:00";
    batch.push_back(std::move(m));
    if (batch.size() == 5000 || i == count) {
      if (!upsert_headers(store, account_id, kOther, batch)) std::fprintf(stderr, "fill\n"), std::exit(1);
      batch.clear();
    }
  }
}

struct Floors {
  std::vector<double> examine, flags;
};

// The floors by hand over one TLS connection each (raw_imap.hpp).
void raw_floors(const Account& a, const std::map<std::string, std::string>& env, const TlsConfig& config,
                const std::string& flags_fetch, Floors& out) {
  const std::string login = "LOGIN \"" + env.at("USER") + "\" \"" + env.at("PASSWORD") + "\"";
  for (bool with_flags : {false, true}) {
    RawImap raw(a.imap_host, a.imap_port, config);
    double ms = raw.connect_ms + raw.tls_ms + raw.command("r1", login) + raw.command("r2", "EXAMINE INBOX");
    if (with_flags) ms += raw.command("r3", flags_fetch);
    ms += raw.command("r4", "LOGOUT");
    (with_flags ? out.flags : out.examine).push_back(ms);
  }
}

// Another client's flag change, on a connection of its own.
void flag_elsewhere(const Account& a, const std::map<std::string, std::string>& env, const TlsConfig& config,
                    uint32_t uid, bool on) {
  RawImap raw(a.imap_host, a.imap_port, config);
  raw.command("f1", "LOGIN \"" + env.at("USER") + "\" \"" + env.at("PASSWORD") + "\"");
  raw.command("f2", "SELECT INBOX");
  raw.command("f3", "UID STORE " + std::to_string(uid) + (on ? " +" : " -") + "FLAGS (\\Flagged)");
  raw.command("f4", "LOGOUT");
}

double sync_once(const Store& store, const MailboxOps& ops, const std::string& account_id) {
  auto t = Clock::now();
  auto rows = sync_folder(store, ops, account_id, "INBOX", std::nullopt);
  if (!rows) std::fprintf(stderr, "sync: %s\n", core_error_display(rows.error()).c_str()), std::exit(1);
  return ms_since(t);
}

// The steps of one re-sync taken one at a time, as sync_folder takes them: what the cache
// holds (UIDVALIDITY, UIDs), the server's window, then the writes and the page's list.
constexpr const char* kSteps[] = {"cached UIDVALIDITY, mod-sequence, UIDs", "server window (flags, new headers)",
                                  "UIDVALIDITY kept", "new headers written", "flags written",
                                  "vanished rows", "the page's list"};
constexpr size_t kStepCount = std::size(kSteps);

std::array<double, kStepCount> sync_steps(const Store& store, MailServer& server, const Account& a) {
  std::array<double, kStepCount> ms{};
  size_t at = 0;
  auto t = Clock::now();
  auto lap = [&] {
    ms[at++] = ms_since(t);
    t = Clock::now();
  };
  auto fail = [](const char* what) {
    std::fprintf(stderr, "step: %s\n", what);
    std::exit(1);
  };
  auto kept = kept_folder_state(store, a.id, "INBOX");
  auto uids = newest_uids(store, a.id, "INBOX", kKnownUidRows);
  if (!kept || !uids) fail("cached");
  CachedFolder cached{kept->uid_validity, std::unordered_set<uint32_t>(uids->begin(), uids->end()),
                      kept->highest_modseq};
  lap();
  auto window = server.resync_headers(a, "INBOX", folder_header_cap(std::nullopt, 0), 0, cached, nullptr);
  if (!window) fail("window");
  lap();
  if (!keep_uid_validity(store, a.id, "INBOX", window->uid_validity)) fail("validity");
  lap();
  if (!upsert_headers(store, a.id, "INBOX", window->fresh)) fail("headers");
  lap();
  if (!update_flags(store, a.id, "INBOX", window->known)) fail("flags");
  lap();
  std::vector<uint32_t> listed;
  for (const auto& r : window->fresh) listed.push_back(r.uid);
  for (const auto& k : window->known) listed.push_back(k.uid);
  // As the sync drops them: unlisted from the coverage up, and what VANISHED named below.
  if (window->covered_from) {
    if (!drop_unlisted(store, a.id, "INBOX", listed, *window->covered_from) ||
        !delete_uids(store, a.id, "INBOX", window->vanished) ||
        !keep_highest_modseq(store, a.id, "INBOX", window->highest_modseq.value_or(0)))
      fail("vanished");
  } else if (!reconcile_folder(store, a.id, "INBOX", listed, false)) {
    fail("reconcile");
  }
  lap();
  if (!folder_messages(store, a.id, "INBOX", kDefaultPageSize)) fail("list");
  lap();
  return ms;
}

double list_once(const Store& store, const std::string& account_id) {
  auto t = Clock::now();
  auto rows = folder_messages(store, account_id, kOther, 100);
  if (!rows || rows->empty()) std::fprintf(stderr, "list\n"), std::exit(1);
  return ms_since(t);
}

struct Waits {
  std::vector<double> ms;
  double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
  double p99() const {
    if (ms.empty()) return 0;
    auto v = ms;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
  }
};

// Lists of the other folder, one every 2 ms, while `busy` runs on this thread.
template <class F>
Waits lists_while(const Store& store, const std::string& account_id, F&& busy) {
  Waits w;
  std::atomic<bool> done = false;
  std::thread lister([&] {
    while (!done) {
      w.ms.push_back(list_once(store, account_id));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  busy();
  done = true;
  lister.join();
  return w;
}

// The store as an older program left it: every table and index of the search index gone.
void drop_search_index(const fs::path& file) {
  auto c = db::Connection::open(file.string());
  if (!c) std::fprintf(stderr, "reopen\n"), std::exit(1);
  for (int round = 0; round < 4; ++round) {
    std::vector<std::pair<std::string, std::string>> left;
    {
      auto st = c->prepare("SELECT type, name FROM sqlite_master WHERE name LIKE 'hladanie%' AND type IN "
                           "('table','index')");
      while (st && *st->step()) left.emplace_back(st->text(0), st->text(1));
    }
    if (left.empty()) return;
    // A virtual table takes its shadow tables along; a shadow table alone may refuse.
    for (const auto& [type, name] : left)
      (void)c->exec_batch("DROP " + std::string(type == "index" ? "INDEX" : "TABLE") + " IF EXISTS \"" + name + "\"");
  }
}

void print_ratio(const char* what, const std::vector<double>& v, const Floors& f) {
  const double m = median(v), e = median(f.examine), g = median(f.flags);
  std::printf("  %-44s %8.1f ms = %5.2fx connect-LOGIN-EXAMINE-LOGOUT (%.1f ms), %5.2fx with the window's flags "
              "(%.1f ms)\n",
              what, m, m / e, e, m / g, g);
}

void print_waits(const char* what, const Waits& w, double plain) {
  std::printf("  %-44s %5zu lists, slowest %7.1f ms, p99 %6.1f ms; the plain list on the idle store %.2f ms "
              "(goal 50 ms)\n",
              what, w.ms.size(), w.worst(), w.p99(), plain);
}

void bench_size(int count, const fs::path& root) {
  const fs::path dir = root / std::to_string(count);
  auto t = Clock::now();
  seed_inbox(dir / "seed", count);
  DovecotPeer peer(dir, dir / "seed");
  if (!peer.ok()) std::exit(1);
  const auto& env = peer.env;
  // Built once the peer's test CA is the trusted one.
  auto built = build_tls_config(TlsConfigKind::Imap);
  if (!built) std::fprintf(stderr, "TLS configuration\n"), std::exit(1);
  const TlsConfig& raw_config = *built;
  std::printf("\n%d messages in the Dovecot INBOX (seeded in %.1f s)\n", count, ms_since(t) / 1000);

  auto opened = open_store(dir / "tarvion.sqlite");
  if (!opened) std::fprintf(stderr, "store\n"), std::exit(1);
  std::optional<Store> store(std::move(*opened));
  auto added = account_insert(*store, peer_account(env));
  if (!added) std::fprintf(stderr, "account\n"), std::exit(1);
  const std::string id = added->id;
  auto account = account_get(*store, id);
  const Account& a = **account;
  auto p = load_profile(*store);
  p->sync.days = 0;
  (void)save_profile(*store, *p);
  ImapMailServer imap;
  const MailboxOps ops{imap, [](const Store&, const Account&, std::span<const MessageSummary>,
                                const std::set<uint32_t>&, MailServer&) {}};

  // Every message cached: one sync with the whole INBOX as its page, then the other folder.
  t = Clock::now();
  if (!sync_folder(*store, ops, id, "INBOX", static_cast<uint32_t>(count)))
    std::fprintf(stderr, "first sync\n"), std::exit(1);
  std::printf("  first sync of all %d headers %.1f s (Dovecot indexing included)\n", count, ms_since(t) / 1000);
  fill_other(*store, id, 2 * count);
  (void)index_all(*store);

  const uint32_t window = folder_header_cap(std::nullopt, 0);
  const uint32_t first = count > static_cast<int>(window) ? count - window + 1 : 1;
  const std::string flags_fetch = "FETCH " + std::to_string(first) + ":" + std::to_string(count) + " (UID FLAGS)";
  Floors floors;
  std::vector<double> unchanged, flagged;
  (void)sync_once(*store, ops, id);  // warm
  for (int i = 0; i < kRuns; ++i) {
    raw_floors(a, env, raw_config, flags_fetch, floors);
    unchanged.push_back(sync_once(*store, ops, id));
    const uint32_t uid = static_cast<uint32_t>(count - i);
    flag_elsewhere(a, env, raw_config, uid, true);
    flagged.push_back(sync_once(*store, ops, id));
    auto row = cached_message(*store, id, "INBOX", uid);
    if (!row || !*row || !(*row)->flagged) std::fprintf(stderr, "the flag did not arrive\n"), std::exit(1);
    raw_floors(a, env, raw_config, flags_fetch, floors);
  }
  std::printf("  re-sync of the newest %u, median of %d, store of %d rows:\n", window, kRuns, 3 * count);
  print_ratio("nothing changed", unchanged, floors);
  print_ratio("one flag changed by another client", flagged, floors);
  // The server's own share of a change by another client: the raw floor taken right after
  // one (the server brings its view of the folder up to date at the next SELECT).
  std::array<std::vector<double>, kStepCount> steps;
  Floors after_change;
  for (int i = 0; i < kRuns; ++i) {
    const uint32_t uid = static_cast<uint32_t>(count - i);
    flag_elsewhere(a, env, raw_config, uid, false);
    Floors one_floor;
    raw_floors(a, env, raw_config, flags_fetch, one_floor);
    after_change.examine.push_back(one_floor.examine.back());
    flag_elsewhere(a, env, raw_config, uid, true);
    auto one = sync_steps(*store, imap, a);
    for (size_t k = 0; k < kStepCount; ++k) steps[k].push_back(one[k]);
  }
  std::printf("  the same re-sync step by step (one flag changed), median of %d:\n", kRuns);
  for (size_t k = 0; k < kStepCount; ++k) std::printf("    %-40s %8.1f ms\n", kSteps[k], median(steps[k]));
  std::printf("    the raw floor connect-LOGIN-EXAMINE-LOGOUT right after another client's change %.1f ms\n",
              median(after_change.examine));

  std::vector<double> idle;
  for (int i = 0; i < 200; ++i) idle.push_back(list_once(*store, id));
  const double plain = median(idle);
  auto during_sync = lists_while(*store, id, [&] {
    for (int i = 0; i < kRuns; ++i) (void)sync_once(*store, ops, id);
  });
  print_waits("a list of another folder during re-syncs", during_sync, plain);

  store->close();
  store.reset();
  drop_search_index(dir / "tarvion.sqlite");
  t = Clock::now();
  auto older = open_store(dir / "tarvion.sqlite");
  if (!older) std::fprintf(stderr, "older store\n"), std::exit(1);
  const double open_ms = ms_since(t);
  auto during_fill = lists_while(*older, id, [&] {
    const auto until = Clock::now() + std::chrono::seconds(count >= 100000 ? 20 : 5);
    while (Clock::now() < until) {
      {
        auto lk = older->read_lock();
        auto upto = headers_indexed_upto(lk.conn());
        if (upto && *upto >= 3 * count) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::printf("  older store without the search index opened in %.0f ms; the filler ran %.1f s of the "
              "measurement\n",
              open_ms, ms_since(t) / 1000);
  print_waits("a list during the index fill", during_fill, plain);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10'000, 100'000};
  vault_use_backend(std::make_shared<MemoryCredentials>());
  std::printf("re-sync of a cached INBOX and a folder list's wait, each beside its floor of the same run\n");
  std::printf("load average: %s\n", load_average().c_str());
  const fs::path root = fs::temp_directory_path() / ("tarvion-resync-bench-" + std::to_string(::getpid()));
  for (int n : sizes) bench_size(n, root);
  fs::remove_all(root);
  return 0;
}
