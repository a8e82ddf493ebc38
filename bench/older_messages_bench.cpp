// "Načítať staršie správy" past the cache on a Dovecot INBOX of N messages (default 20,000,
// bench/inbox_seed.hpp), beside floors measured in the same run:
//
//   1. a press: load_older_messages with the page 100 rows past the cached ones, which
//      fetches the next 200 headers below the lowest cached UID and stores them, then reads
//      the page (goal 300 ms);
//   2. the floor: connect, TLS, LOGIN, SELECT, a raw UID FETCH of the same 200 header
//      blocks and LOGOUT by hand over one connection, right after each press; that FETCH
//      alone; a raw FETCH of 200 headers Dovecot has not read yet (the press pays that first
//      read of its batch, the floor after it does not); the raw UID SEARCH of the window below
//      the cached UIDs;
//   3. what a press cost before: the folder's sync with the page grown by 200 (the whole
//      window's flags again, the next 200 headers, which the INBOX's new-mail pass then
//      takes for new), once past the last press; the program's own pass runs.
//
//   cmake --build build --target older_messages_bench
//   build/bench/older_messages_bench [N ...]
//
// Needs what the Dovecot peer needs (root, dovecot-imapd).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "commands/mailbox_instance.hpp"
#include "inbox_seed.hpp"
#include "mail/folder_sync.hpp"
#include "mail/imap_client_sync.hpp"
#include "mail/imap_mail_server.hpp"
#include "mail/older_messages.hpp"
#include "profile/profile_store.hpp"
#include "raw_imap.hpp"
#include "store/accounts.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"
#include "tls/tls_config.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

constexpr int kPresses = 9;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

uint32_t lowest(const Store& store, const std::string& id) {
  auto uid = lowest_cached_uid(store, id, "INBOX");
  if (!uid || !*uid) die("no cached rows");
  return **uid;
}

size_t cached_count(const Store& store, const std::string& id) {
  auto rows = folder_messages(store, id, "INBOX", 1'000'000);
  if (!rows) die("cached rows");
  return rows->size();
}

void bench_size(int count, const fs::path& root) {
  const fs::path dir = root / std::to_string(count);
  auto t = Clock::now();
  seed_inbox(dir / "seed", count);
  DovecotPeer peer(dir, dir / "seed");
  if (!peer.ok()) std::exit(1);
  const auto& env = peer.env;
  auto built = build_tls_config(TlsConfigKind::Imap);
  if (!built) die("TLS configuration");
  const TlsConfig& raw_config = *built;
  std::printf("\n%d messages in the Dovecot INBOX (seeded in %.1f s)\n", count, ms_since(t) / 1000);

  auto opened = open_store(dir / "tarvion.sqlite");
  if (!opened) die("store");
  Store store(std::move(*opened));
  auto added = account_insert(store, peer_account(env));
  if (!added) die("account");
  const std::string id = added->id;
  auto account = account_get(store, id);
  const Account& a = **account;
  auto p = load_profile(store);
  p->sync.days = 0;
  (void)save_profile(store, *p);
  ImapMailServer imap;
  // The program's own: the IMAP server and, after an INBOX sync, the spam pass and the rules.
  const MailboxOps ops = app::real_mailbox_ops();

  t = Clock::now();
  if (!sync_folder(store, ops, id, "INBOX", std::nullopt)) die("first sync");
  std::printf("  first sync (the newest %u headers cached) %.1f s, Dovecot indexing included\n",
              folder_header_cap(std::nullopt, 0), ms_since(t) / 1000);

  const std::string login = "LOGIN \"" + env.at("USER") + "\" \"" + env.at("PASSWORD") + "\"";
  std::vector<double> presses, floors, fetches, cold_fetches, search_ms, whole_search_ms;
  for (int i = 0; i < kPresses; ++i) {
    const auto page = static_cast<uint32_t>(cached_count(store, id) + 100);
    const uint32_t below = lowest(store, id);
    t = Clock::now();
    auto rows = load_older_messages(store, ops, id, "INBOX", page);
    presses.push_back(ms_since(t));
    if (!rows || rows->size() != page) die("press");
    const uint32_t from = lowest(store, id);
    if (below - from != kOlderBatch) die("the press did not bring the next 200");
    RawImap raw(a.imap_host, a.imap_port, raw_config);
    double ms = raw.connect_ms + raw.tls_ms + raw.command("r1", login) + raw.command("r2", "SELECT INBOX");
    const auto fetch_of = [&](uint32_t lo, uint32_t hi) {
      return raw.command("r3", "UID FETCH " + std::to_string(lo) + ":" + std::to_string(hi) + " " +
                                   std::string(kHeaderFetchItems));
    };
    const double fetch = fetch_of(from, below - 1);
    // 200 messages at the bottom of the folder, which no press reaches: Dovecot reads their
    // files for the first time, as it does for the press's own batch.
    cold_fetches.push_back(fetch_of(1 + i * kOlderBatch, (i + 1) * kOlderBatch));
    // The press's search: the window of twice a batch of UIDs below the cache (the folder's
    // UIDs are all there); beside it the search of every UID below, which a press sent before.
    search_ms.push_back(raw.command(
        "r5", "UID SEARCH UID " + std::to_string(below - 2 * kOlderBatch) + ":" + std::to_string(below - 1)));
    whole_search_ms.push_back(raw.command("r6", "UID SEARCH UID 1:" + std::to_string(below - 1)));
    ms += fetch + raw.command("r4", "LOGOUT");
    floors.push_back(ms);
    fetches.push_back(fetch);
  }
  const double press = median(presses), floor = median(floors), fetch = median(fetches);
  std::printf("  a press past the cache (200 headers), median of %d: %.1f ms (goal 300 ms)\n", kPresses, press);
  std::printf("    floor: connect-TLS-LOGIN-SELECT, raw UID FETCH of the same 200, LOGOUT %.1f ms (%.2fx); "
              "the raw FETCH alone %.1f ms\n",
              floor, press / floor, fetch);
  std::printf(
      "    the raw FETCH of 200 headers Dovecot has not read before %.1f ms (the press's batch is such; "
      "the floor's same 200 come after it, read); the raw UID SEARCH of the window below, which the press "
      "also sends, %.1f ms (of every UID below, which it sent before: %.1f ms)\n",
      median(cold_fetches), median(search_ms), median(whole_search_ms));
  const double cold_floor = floor - fetch + median(cold_fetches) + median(search_ms);
  std::printf("    so the floor of the press's own commands, its batch unread by Dovecot: about %.1f ms (%.2fx)\n",
              cold_floor, press / cold_floor);

  // The same press step by step, as load_older_messages takes them.
  std::vector<double> read_page, server, stored, read_again;
  for (int i = 0; i < kPresses; ++i) {
    const auto page = static_cast<uint32_t>(cached_count(store, id) + 100);
    t = Clock::now();
    if (!folder_messages(store, id, "INBOX", page)) die("page");
    read_page.push_back(ms_since(t));
    t = Clock::now();
    auto older = imap.older_headers(a, "INBOX", lowest(store, id), kOlderBatch);
    if (!older || older->rows.size() != kOlderBatch) die("older headers");
    server.push_back(ms_since(t));
    t = Clock::now();
    if (!upsert_headers(store, id, "INBOX", older->rows)) die("upsert");
    stored.push_back(ms_since(t));
    t = Clock::now();
    if (!folder_messages(store, id, "INBOX", page)) die("page");
    read_again.push_back(ms_since(t));
  }
  std::printf("    step by step, median of %d: the page from the cache %.1f ms, the server (login, SELECT, "
              "UID SEARCH, FETCH, LOGOUT) %.1f ms, stored %.1f ms, the page again %.1f ms\n",
              kPresses, median(read_page), median(server), median(stored), median(read_again));

  const auto page = static_cast<uint32_t>(cached_count(store, id) + 200);
  t = Clock::now();
  if (!sync_folder(store, ops, id, "INBOX", page)) die("window sync");
  const double before = ms_since(t);
  std::printf("  before: a press as the window's sync of %u rows %.1f ms (%.1fx the press now)\n", page, before,
              before / press);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {20'000};
  vault_use_backend(std::make_shared<MemoryCredentials>());
  std::printf("older messages past the cache, each press beside the raw FETCH of the same run\n");
  std::printf("load average: %s\n", load_average().c_str());
  const fs::path root = fs::temp_directory_path() / ("tarvion-older-bench-" + std::to_string(::getpid()));
  for (int n : sizes) bench_size(n, root);
  fs::remove_all(root);
  return 0;
}
