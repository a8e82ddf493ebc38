// search_contacts runs on the main thread at every keystroke, so it must stay within
// 5 ms on 50,000 contacts. Searched: a text that matches nearly everything (the first
// letters typed), a name, the same without accents (both sides are folded as mail search
// folds them), a phone piece, a text that matches nothing (the whole table is read), and
// the blank text. The floor is one plain pass over the same five fields in
// memory with a byte search, the least any substring search of them costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "store/contact_search_cache.hpp"
#include "store/store.hpp"
#include "store/store_contacts.hpp"

namespace {

constexpr int kContacts = 50'000;
const char* kFirst[] = {"Ján", "Peter", "Zuzana", "Mária", "Ľubomír", "Eva", "Tomáš", "Anna"};
const char* kLast[] = {"Novák", "Kováč", "Horváth", "Varga", "Tóth", "Nagy", "Baláž", "Šimková"};

std::vector<tarvion::ContactEntry> contacts() {
  std::vector<tarvion::ContactEntry> out;
  for (int i = 0; i < kContacts; ++i) {
    std::string n = std::to_string(i);
    std::string company = "Firma " + std::to_string(i % 700) + " s.r.o.";
    out.push_back({"kabrix:" + n, std::string(kFirst[i % 8]) + " " + kLast[(i / 8) % 8] + " " + n,
                   i % 10 == 0 ? "" : "osoba" + n + "@firma" + std::to_string(i % 700) + ".sk",
                   "+421 9" + std::to_string(10'000'000 + i), company, "Referent", "[\"" + company + "\"]"});
  }
  return out;
}

struct Fixture {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("contacts-bench-" + std::to_string(getpid()));
  tarvion::Store store;
  tarvion::ContactSearchCache cache;
  std::vector<tarvion::ContactEntry> rows = contacts();
  Fixture() {
    std::filesystem::create_directories(dir);
    store = *tarvion::open_store(dir / "tarvion.sqlite");
    if (!tarvion::replace_contacts(store, "kabrix", rows)) std::abort();
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_FloorPlainPass(benchmark::State& state) {
  const auto& rows = fixture().rows;
  for (auto _ : state) {
    size_t hits = 0;
    for (const auto& c : rows)
      hits += c.name.find("xq") != std::string::npos || c.email.find("xq") != std::string::npos ||
              c.company.find("xq") != std::string::npos || c.companies.find("xq") != std::string::npos ||
              c.phone.find("xq") != std::string::npos;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_FloorPlainPass)->Unit(benchmark::kMillisecond);

// What search_contacts runs: the in-memory copy (built once before timing).
void BM_SearchContacts(benchmark::State& state, const char* q, bool all) {
  auto& f = fixture();
  if (!f.cache.search(f.store, q, 8, all)) state.SkipWithError("search failed");
  for (auto _ : state) {
    auto r = f.cache.search(f.store, q, 8, all);
    if (!r) state.SkipWithError("search failed");
    benchmark::DoNotOptimize(r);
  }
}
// The same through the LIKE statement, for comparison.
void BM_SqlStatement(benchmark::State& state, const char* q, bool all) {
  auto& f = fixture();
  for (auto _ : state) {
    auto r = tarvion::contact_search(f.store, q, 8, all);
    if (!r) state.SkipWithError("search failed");
    benchmark::DoNotOptimize(r);
  }
}
// The first search after the contacts changed reads the table again.
void BM_RebuildAfterAChange(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    {
      auto lk = f.store.lock();
      (void)lk->execute("UPDATE contacts SET position = position WHERE id = 'kabrix:0'");
    }
    benchmark::DoNotOptimize(f.cache.search(f.store, "xq", 8, false));
  }
}
// An import that refreshed the copy on the pool, as the contact commands do: the next
// search (on the main thread) is an ordinary one.
void BM_FirstSearchAfterARefreshedImport(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    if (!tarvion::replace_contacts(f.store, "kabrix", f.rows) || !f.cache.refresh(f.store)) state.SkipWithError("import");
    state.ResumeTiming();
    benchmark::DoNotOptimize(f.cache.search(f.store, "xq", 8, false));
  }
}
// What the pool spends on that refresh, and how long a search asked for 5 ms into it takes
// (it waits for the refresh and then finds the copy current).
void BM_RefreshOnThePool(benchmark::State& state) {
  auto& f = fixture();
  double waited = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto lk = f.store.lock();
      (void)lk->execute("UPDATE contacts SET position = position WHERE id = 'kabrix:0'");
    }
    state.ResumeTiming();
    double search_ms = 0;
    std::thread keystroke([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      auto t = std::chrono::steady_clock::now();
      (void)f.cache.search(f.store, "xq", 8, false);
      search_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    });
    if (!f.cache.refresh(f.store)) state.SkipWithError("refresh");
    keystroke.join();
    waited += search_ms;
  }
  state.counters["search_during_ms"] = waited / static_cast<double>(state.iterations());
}
#define SEARCHES(F)                                                                         \
  BENCHMARK_CAPTURE(F, first_letters_ja, "ja", false)->Unit(benchmark::kMillisecond);        \
  BENCHMARK_CAPTURE(F, name, "Horváth 4", false)->Unit(benchmark::kMillisecond);             \
  BENCHMARK_CAPTURE(F, name_without_accents, "simkova 4", false)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(F, nothing_without_accents, "lubomir xq", false)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(F, phone_piece, "9100420", false)->Unit(benchmark::kMillisecond);        \
  BENCHMARK_CAPTURE(F, wildcard, "Nov_k%9", false)->Unit(benchmark::kMillisecond);           \
  BENCHMARK_CAPTURE(F, nothing_matches, "xq", false)->Unit(benchmark::kMillisecond);         \
  BENCHMARK_CAPTURE(F, blank_all, " ", true)->Unit(benchmark::kMillisecond);
SEARCHES(BM_SearchContacts)
SEARCHES(BM_SqlStatement)
BENCHMARK(BM_RebuildAfterAChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearchAfterARefreshedImport)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RefreshOnThePool)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
