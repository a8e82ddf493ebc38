// The local search on a large archive whose newest mail is cached whole: 1,000,000 headers
// (bench/million_cache.hpp) and HTML bodies of 5-50 KB for the newest 20,000 of them, with
// the index complete and right after an older cache was opened, while the index is
// rebuilt. Each search kind (a prefix, a common word, a rare one, a word found nowhere,
// names in other scripts, a sender with a word, two words, a two-letter word) is the
// median of 5 through find_messages, beside its floor measured in the same run: the plain
// FTS5 statement of the same query (bench/search_floor.hpp, the index alone). The plain
// statement (every text folded, the search by its letter) runs once per kind to show that
// the rows are the same.
//
//   cmake --build build --target search_html_bench && build/bench/search_html_bench
//
// TARVION_BENCH_HEADERS (default 1000000) and TARVION_BENCH_BODIES (default 20000) size the
// cache; it is kept under the build folder (bench-data) with its index, one per form of
// the index, and a later run completes that index before it searches. TARVION_BENCH_PHASES=complete
// or =rebuild runs one phase only.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "index_fill.hpp"
#include "million_cache.hpp"
#include "mail_html.hpp"
#include "search_floor.hpp"
#include "store/db.hpp"
#include "store/search_index.hpp"
#include "store/store.hpp"
#include "store/store_search.hpp"

namespace {

using namespace tarvion;
using tarvion::bench::Clock;
using tarvion::bench::ms_since;

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

bool phase(const char* name) {
  const char* p = std::getenv("TARVION_BENCH_PHASES");
  return !p || !*p || std::string(p) == name;
}

template <class R>
void must(const R& r, const char* what) {
  if (!r) std::fprintf(stderr, "%s: %s\n", what, r.error().text.c_str()), std::exit(1);
}

// The headers' cache copied, with the newest `bodies` messages given HTML bodies; one of
// them, an older one of those, holds the rare word. Kept beside the headers' cache.
std::filesystem::path html_cache(uint32_t headers, int bodies) {
  std::string account;
  const auto base = bench::million_cache(headers, account);
  // One per form of the index, so that programs of two forms keep theirs side by side.
  const auto file =
      base.parent_path() / ("html-" + base.stem().string() + "-" + std::to_string(bodies) + "-v" +
                            std::to_string(kSearchIndexVersion) + "." + std::to_string(kWordIndexVersion) + ".sqlite");
  if (std::filesystem::exists(file)) return file;
  const auto part = file.string() + ".part";
  std::filesystem::remove(part);
  std::filesystem::copy_file(base, part);
  auto t = Clock::now();
  {
    auto store = open_store(part);
    must(store, "open");
    auto no_filler = store->hold_filler();
    auto conn = store->lock();
    must(conn->exec_batch("BEGIN"), "begin");
    auto st = conn->prepare(
        "INSERT INTO bodies (account_id,folder,uid,html,text,att_names) VALUES (?1,?2,?3,?4,NULL,"
        "?5)");
    must(st, "insert");
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<size_t> size(5 * 1024, 50 * 1024);
    size_t bytes = 0;
    for (int i = 0; i < bodies; ++i) {
      const uint32_t uid = headers - static_cast<uint32_t>(bodies) + 1 + static_cast<uint32_t>(i);
      std::string html = bench::mail_html_start(rng, size(rng)) + "</div><p>S pozdravom<br>Jana</p></body></html>";
      if (i == bodies / 3) html += "<p>Pozdrav z Bystríka</p>";
      bytes += html.size();
      st->reset();
      must(st->bind_all(account, std::string(bench::kMillionFolder), uid, html,
                        i % 5 == 0 ? std::string("výkaz.pdf cenník.xlsx") : std::string()),
           "bind");
      must(st->run(), "body");
    }
    must(conn->exec_batch("COMMIT; PRAGMA wal_checkpoint(TRUNCATE)"), "commit");
    std::printf("%d HTML bodies (%.0f MB) written in %.1f s\n", bodies, static_cast<double>(bytes) / 1048576.0,
                ms_since(t) / 1000);
  }
  std::filesystem::rename(part, file);
  return file;
}

struct Case {
  const char* label;
  MessageSearch q;
};

const std::vector<Case> kCases = {
    {"obje (a prefix)", {.words = {"obje"}, .limit = 300}},
    {"faktúra", {.words = {"faktúra"}, .limit = 300}},
    {"potvrdenie", {.words = {"potvrdenie"}, .limit = 300}},
    {"Bystrík (rare)", {.words = {"Bystrík"}, .limit = 300}},
    {"xylofón (none)", {.words = {"xylofón"}, .limit = 300}},
    {"Παπαδοπούλου", {.words = {"Παπαδοπούλου"}, .limit = 300}},
    {"Петров + zmluve", {.sender = "Петров", .words = {"zmluve"}, .limit = 300}},
    {"山田", {.words = {"山田"}, .limit = 300}},
    {"Ďurčo + obje", {.sender = "Ďurčo", .words = {"obje"}, .limit = 300}},
    {"faktura cennik", {.words = {"faktura", "cennik"}, .limit = 300}},
    {"čo (two letters)", {.words = {"čo"}, .limit = 300}},
};

void print_cases(const Store& store, const char* when, int runs, bool plain) {
  std::printf("%s (goal: within %d ms)\n", when, runs > 1 ? 200 : 500);
  for (const auto& [label, q] : kCases) {
    std::vector<double> times, floors;
    Result<FoundMessages> answer;
    for (int i = 0; i < runs; ++i) {
      auto t = Clock::now();
      answer = find_messages(store, q);
      times.push_back(ms_since(t));
    }
    must(answer, label);
    for (int i = 0; i < runs; ++i) {
      auto t = Clock::now();
      auto f = bench::fts5_rows(store, q);
      floors.push_back(ms_since(t));
      must(f, "floor");
    }
    std::string same = "not checked";
    if (plain) {
      auto t = Clock::now();
      auto rows = bench::plain_rows(store, q);
      const double ms = ms_since(t);
      must(rows, "plain statement");
      same = std::string(bench::uids_of(*rows) == bench::uids_of(answer->rows) ? "yes" : "NO") + " (plain statement " +
             std::to_string(static_cast<int>(ms)) + " ms)";
    }
    std::printf("  %-18s %4zu rows: search %8.1f ms, floor (FTS5 alone) %7.1f ms, same rows: %s%s\n", label,
                answer->rows.size(), bench::median(times), bench::median(floors), same.c_str(),
                answer->index_incomplete ? ", said to be incomplete" : "");
  }
}

// The cache as an older program left it, without any index: its copy opened, the
// filler starting from nothing while the searches run.
void print_during_rebuild(const std::filesystem::path& file) {
  const auto copy = file.string() + ".rebuild";
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(copy + end);
  std::filesystem::copy_file(file, copy);
  {
    auto conn = db::Connection::open(copy);
    must(conn, "open copy");
    std::vector<std::string> tables;
    auto st = conn->prepare(
        "SELECT name FROM sqlite_schema WHERE name LIKE 'hladanie%' AND (name='hladanie_stav' OR "
        "sql LIKE 'CREATE VIRTUAL TABLE%')");
    must(st, "tables");
    while (*st->step()) tables.push_back(st->text(0));
    for (const auto& t : tables) must(conn->exec_batch("DROP TABLE " + t), "drop");
  }
  {
    auto s = open_store(copy);
    must(s, "store");
    print_cases(*s, "while the index is rebuilt", 1, false);
  }
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(copy + end);
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto headers = static_cast<uint32_t>(env_int("TARVION_BENCH_HEADERS", 1'000'000));
  const int bodies = env_int("TARVION_BENCH_BODIES", 20'000);
  const auto file = html_cache(headers, bodies);
  std::printf("%u messages, the newest %d with HTML bodies of 5-50 KB\n", headers, bodies);
  {
    auto s = open_store(file);
    must(s, "store");
    auto no_filler = s->hold_filler();
    std::printf("index brought to this program's form in %.1f s\n", bench::index_all(*s) / 1000);
    if (phase("complete")) print_cases(*s, "index complete", 5, true);
  }
  if (phase("rebuild")) print_during_rebuild(file);
  return 0;
}
