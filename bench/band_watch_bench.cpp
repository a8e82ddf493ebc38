// What a band's watch over a sync costs (store/place_watch.hpp) at a million cached headers
// in one folder (bench/million_cache.hpp), beside the same work without a watch in the same
// run, rounds alternating:
//   1. a sync's batch of new headers (1,500 rows above the band, written by upsert_headers);
//   2. 100 rows another client removed, spread over the folder (delete_uids);
//   3. the page below the band's middle row (folder_page, 100 rows) and the same page with
//      its thread facts (folder_page_threads, the thread entries filled), while a watch is
//      open and while none is;
//   4. opening the watch, reading its counts and closing it;
//   5. a sync's change of 1,500 read marks spread over the folder (set_flag_for_uids), each
//      changed row's thread looked up while a watch is open.
// The floor of each is the same work with no watch open. Goal: a list page 20 ms or less.
//
//   cmake --build build --target band_watch_bench
//   build/bench/band_watch_bench [COUNT [ROUNDS]]     (default 1,000,000 and 6)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "million_cache.hpp"
#include "store/place_watch.hpp"
#include "store/store_messages.hpp"
#include "store/thread_rows.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "band_watch_bench: %s\n", what);
  std::exit(1);
}

std::string spread(const std::vector<double>& v) {
  if (v.empty()) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f ms (%.2f-%.2f)", median(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const auto count = static_cast<uint32_t>(argc > 1 ? std::atol(argv[1]) : 1'000'000);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 6;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  vault_use_backend(std::make_shared<MemoryCredentials>());
  std::printf("a band's watch at %u cached headers in one folder, beside the same work without one\n", count);
  std::printf("load average: %s\n", load_average().c_str());
  std::string id;
  const fs::path kept = million_cache(count, id);
  const fs::path dir = fs::temp_directory_path() / ("tarvion-band-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(kept, dir / "tarvion.sqlite");
  {
    auto opened = open_store(dir / "tarvion.sqlite");
    if (!opened) die("store");
    Store store = *opened;
    auto no_filler = store.hold_filler();
    // The thread entries filled, as the filler leaves them seconds after a cache is opened.
    for (;;) {
      auto done = thread_rows_fill_step(store);
      if (!done) die("thread entries");
      if (*done) break;
    }
    const uint32_t mid = count / 2;
    const ListCursor top{million_date(mid + 100, count), mid + 100}, low{million_date(mid - 100, count), mid - 100};
    const ListPage<ListCursor> below{Towards::older, ListCursor{million_date(mid, count), mid}};
    uint32_t next_uid = count + 1, gone_uid = 7;
    std::vector<double> batch[2], removed[2], page[2], threaded[2], flags[2], watch_ms;
    for (int r = 0; r < 2 * rounds; ++r) {
      const bool watched = r % 2 == 1;
      std::optional<PlaceWatch> w;
      if (watched) {
        auto t = Clock::now();
        auto made = watch_place(store, id, kMillionFolder, top, low);
        if (!made) die("watch");
        w.emplace(std::move(*made));
        watch_ms.push_back(ms_since(t));
      }
      std::vector<MessageSummary> fresh;
      for (int i = 0; i < 1500; ++i, ++next_uid) {
        MessageSummary m;
        m.uid = next_uid;
        m.date = million_date(next_uid, count);
        m.subject = "Nová správa " + std::to_string(next_uid);
        m.from_email = "nova@example.test";
        fresh.push_back(std::move(m));
      }
      auto t = Clock::now();
      if (!upsert_headers(store, id, kMillionFolder, fresh)) die("batch");
      batch[watched].push_back(ms_since(t));
      std::vector<uint32_t> gone;
      for (int i = 0; i < 100; ++i, gone_uid += count / 211) gone.push_back(gone_uid % count + 1);
      t = Clock::now();
      if (!delete_uids(store, id, kMillionFolder, gone)) die("delete");
      removed[watched].push_back(ms_since(t));
      for (int i = 0; i < 5; ++i) {
        t = Clock::now();
        auto rows = folder_page(store, id, kMillionFolder, 100, below);
        page[watched].push_back(ms_since(t));
        if (!rows || rows->size() != 100) die("page");
        t = Clock::now();
        auto facts = folder_page_threads(store, id, kMillionFolder, 100, below);
        threaded[watched].push_back(ms_since(t));
        if (!facts) die("threaded page");
      }
      std::vector<uint32_t> marked;
      for (uint32_t i = 0; i < 1500; ++i) marked.push_back((i * (count / 1500) + static_cast<uint32_t>(r)) % count + 1);
      t = Clock::now();
      if (!set_flag_for_uids(store, id, kMillionFolder, marked, "seen", r % 4 < 2)) die("flags");
      flags[watched].push_back(ms_since(t));
      if (w) {
        auto t0 = Clock::now();
        auto c = w->changes();
        // The batch lies above the band; of the rows removed some lie above it too.
        if (!c || c->above < 1400 || c->above > 1500) die("the watch did not count the batch above the band");
        w.reset();
        watch_ms.back() += ms_since(t0);
      }
    }
    std::printf("  a batch of 1,500 new headers: with a watch %s; floor, without %s\n", spread(batch[1]).c_str(),
                spread(batch[0]).c_str());
    std::printf("  100 rows removed: with a watch %s; floor, without %s\n", spread(removed[1]).c_str(),
                spread(removed[0]).c_str());
    std::printf("  the page below the band's middle (goal 20 ms): with a watch %s; floor, without %s\n",
                spread(page[1]).c_str(), spread(page[0]).c_str());
    std::printf("  the same with thread facts (goal 20 ms): with a watch %s; floor, without %s\n",
                spread(threaded[1]).c_str(), spread(threaded[0]).c_str());
    std::printf("  1,500 read marks changed: with a watch %s; floor, without %s\n", spread(flags[1]).c_str(),
                spread(flags[0]).c_str());
    std::printf("  opening, reading and closing a watch: %s\n", spread(watch_ms).c_str());
  }
  fs::remove_all(dir);
}
