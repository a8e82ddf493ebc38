// The local search on caches of 10,000 and 100,000 messages (and 1,000,000 with
// TARVION_BENCH_MILLION=1: building that cache and its index takes some minutes), each
// figure beside its floor, the plain statement on the same cache in the same run:
//   - a word whose trigrams are in nearly every message but which is in one ("bystrik");
//   - the same with its accents ("Bystrík");
//   - a common word, in a fifth of the messages, with and without accents ("faktúra", "faktura");
//   - the first four letters of words, as the search's last resort asks ("fakt", "byst");
//   - both of them together, and a sender with a word;
//   - the same searches right after an older cache was opened, while the index is rebuilt.
// Every search through search_messages is the median of 5, beside the plain FTS5 statement
// of the same query (the index alone, bench/search_floor.hpp: the floor, also the median
// of 5); the plain statement runs once.
//
//   cmake --build build --target search_bench && build/bench/search_bench
//
// Each cache is built in a temporary folder and removed at the end. With
// TARVION_BENCH_KEEP=FOLDER the caches are kept in that folder instead and taken again on
// the next run (the index filled up to what this program holds), so the 1,000,000-message
// cache (some 40 minutes to build) is built once; TARVION_BENCH_SIZES=1000000 (sizes
// separated by commas) runs only those sizes. TARVION_BENCH_PHASES=complete or =rebuild runs
// only the searches with the index complete or only those during its rebuild; the latter,
// on a kept cache, copies it first and leaves it as it is (the other phase may then run
// beside it).
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "index_fill.hpp"
#include "random_words.hpp"
#include "search_floor.hpp"
#include "store/db.hpp"
#include "store/search_index.hpp"
#include "store/store.hpp"
#include "store/store_search.hpp"

namespace {

using namespace tarvion;
using tarvion::bench::Clock;
using tarvion::bench::ms_since;

constexpr const char* kAccount = "a1b2c3d4-0000-4000-8000-0000000000aa";

// Everyday Slovak words, among them those that hold every trigram of "bystrik" (bys, yst,
// str, tri, rik) without holding the word.
const std::vector<std::string> kVocabulary = {
    "dobrý",    "deň",      "ďakujem",  "Bystrica", "Patrik",   "stretnutie", "zmluva",    "príloha",
    "rozpočet", "týždeň",   "prosím",   "kolegovia", "oddelenie", "zákazník", "dodávka",   "termín",
    "návrh",    "štvrtok",  "piatok",   "streda",   "Bratislava", "Košice",   "Žilina",    "ďalší",
    "vážený",   "pani",     "uzávierka", "školenie", "cenník",   "reklamácia", "potvrdenie", "úhrada",
    "tričko",   "bystrý",   "strih",    "Erik",     "sklad",    "tovar",      "oprava",    "meškanie"};
const std::vector<std::string> kNames = {"Ján Novák",      "Mária Horváthová", "Peter Kováč",     "Zuzana Vargová",
                                         "Ľubomír Šťastný", "Katarína Tóthová", "Jozef Baláž",    "Eva Nagyová"};

std::string words(std::mt19937& rng, int n) { return bench::random_words(rng, kVocabulary, n); }

std::string date_of(std::mt19937& rng) {
  std::uniform_int_distribution<int> y(2019, 2026), mo(1, 12), d(1, 28), h(0, 23), mi(0, 59);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", y(rng), mo(rng), d(rng), h(rng), mi(rng),
                mi(rng));
  return buf;
}

std::string html_of(std::mt19937& rng) {
  std::uniform_int_distribution<int> paragraphs(3, 12);
  std::string out = "<html><body><div style=\"font-family:Calibri,sans-serif\">";
  for (int i = paragraphs(rng); i > 0; --i) out += "<p>" + words(rng, 40) + ".</p>";
  return out + "<p>S pozdravom</p></body></html>";
}

struct Cache {
  std::filesystem::path file;
  Store store;
  int messages = 0;
};

template <class R>
void must(const R& s, const char* what) {
  if (!s) std::fprintf(stderr, "%s: %s\n", what, s.error().text.c_str()), std::exit(1);
}

// `count` headers in one account, a fifth of them with "faktúra" in the subject, a tenth
// with an HTML body of 2-6 KB; "Bystrík" in exactly one body, an old one.
std::filesystem::path file_of(const std::filesystem::path& dir, int count) {
  return dir / ("cache-" + std::to_string(count) + ".sqlite");
}
// Written beside a kept cache once it is whole: a cache without it was cut short.
std::filesystem::path mark_of(const std::filesystem::path& file) { return file.string() + ".whole"; }

void remove_cache(const std::filesystem::path& file) {
  std::error_code ec;
  for (const char* end : {"", "-wal", "-shm", ".whole"}) std::filesystem::remove(file.string() + end, ec);
}

// A kept cache, its index brought up to this program's form.
Cache reopen(const std::filesystem::path& dir, int count) {
  Cache c;
  c.file = file_of(dir, count);
  c.messages = count;
  auto s = open_store(c.file);
  if (!s) std::fprintf(stderr, "store\n"), std::exit(1);
  c.store = *s;
  double indexed = bench::index_all(c.store);
  std::printf("\n%d messages (%d bodies) kept from an earlier run, the index completed in %.1f s\n", count, count / 10,
              indexed / 1000);
  return c;
}

Cache build(const std::filesystem::path& dir, int count) {
  auto t0 = Clock::now();
  Cache c;
  c.file = file_of(dir, count);
  c.messages = count;
  remove_cache(c.file);
  auto s = open_store(c.file);
  if (!s) std::fprintf(stderr, "store\n"), std::exit(1);
  c.store = *s;
  {
    auto lk = c.store.lock();
    must(lk->execute("INSERT INTO accounts (id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,"
                     "smtp_security,username) VALUES (?1,'Jana','jana@firma.sk','127.0.0.1',993,'tls','127.0.0.1',"
                     "465,'tls','jana')",
                     kAccount),
         "account");
  }
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<int> pct(0, 99);
  {
    // Written in one transaction by SQL: the cache's content matters here, not the speed of a sync.
    auto lk = c.store.lock();
    auto tx = db::Transaction::begin(lk.conn());
    auto st = lk->prepare(
        "INSERT INTO messages (account_id,folder,uid,subject,from_name,from_email,date,seen,snippet,size,"
        "has_attachments,message_id,thread_id) VALUES (?1,'INBOX',?2,?3,?4,?5,?6,?7,?8,4000,?9,?10,?10)");
    for (int uid = 1; uid <= count; ++uid) {
      std::string subject = (uid % 5 == 0 ? "Faktúra " : "") + words(rng, 4);
      const std::string& name = kNames[static_cast<size_t>(uid) % kNames.size()];
      std::string email = "odosielatel" + std::to_string(uid % 8) + "@firma.sk";
      std::string id = "<" + std::to_string(uid) + "@firma.sk>";
      (void)st->bind_all(kAccount, uid, subject, name, email, date_of(rng), pct(rng) < 80 ? 1 : 0, words(rng, 14),
                         pct(rng) < 20 ? 1 : 0, id);
      (void)st->run();
      sqlite3_reset(st->raw());
    }
    auto bodies = lk->prepare("INSERT INTO bodies (account_id,folder,uid,html,text,att_names) VALUES (?1,'INBOX',?2,"
                              "?3,NULL,'')");
    for (int uid = 7; uid <= count; uid += 10) {
      std::string html = html_of(rng);
      if (uid == 17) html += "<p>Pozdrav z Bystríka</p>";
      (void)bodies->bind_all(kAccount, uid, html);
      (void)bodies->run();
      sqlite3_reset(bodies->raw());
    }
    (void)tx->commit();
  }
  double written = ms_since(t0);
  double indexed = bench::index_all(c.store);
  std::printf("\n%d messages (%d bodies) written in %.1f s, indexed in %.1f s\n", count, count / 10,
              written / 1000, indexed / 1000);
  return c;
}

struct Case {
  const char* label;
  MessageSearch q;
};

const std::vector<Case> kCases = {
    {"bystrik", {.words = {"bystrik"}, .limit = 300}},
    {"Bystrík", {.words = {"Bystrík"}, .limit = 300}},
    {"faktúra", {.words = {"faktúra"}, .limit = 300}},
    {"faktura", {.words = {"faktura"}, .limit = 300}},
    {"fakt (a prefix)", {.words = {"fakt"}, .limit = 300}},
    {"byst (a prefix)", {.words = {"byst"}, .limit = 300}},
    {"faktura bystrik", {.words = {"faktura", "bystrik"}, .limit = 300}},
    {"Novák + strih", {.sender = "Novák", .words = {"strih"}, .limit = 300}},
    {"Novák + faktúra", {.sender = "Novák", .words = {"faktúra"}, .limit = 300}},
};

// `runs` searches through search_messages (the median), and the plain statement once.
void print_cases(const Cache& c, const char* when, int runs) {
  std::printf("%s, %d messages (goal: within %d ms, the same rows as the plain statement)\n", when, c.messages,
              c.messages >= 1'000'000 ? 500 : 200);
  for (const auto& [label, q] : kCases) {
    Result<FoundMessages> answer;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      auto t = Clock::now();
      answer = find_messages(c.store, q);
      times.push_back(ms_since(t));
    }
    Result<std::vector<MessageSummary>> found = answer ? Result<std::vector<MessageSummary>>(answer->rows)
                                                       : fail(answer.error());
    std::vector<double> fts5_times;
    Result<std::vector<MessageSummary>> fts5;
    for (int i = 0; i < runs; ++i) {
      auto t = Clock::now();
      fts5 = bench::fts5_rows(c.store, q);
      fts5_times.push_back(ms_since(t));
    }
    auto t = Clock::now();
    auto plain = bench::plain_rows(c.store, q);
    double plain_ms = ms_since(t);
    bool same = found && plain && bench::uids_of(*found) == bench::uids_of(*plain);
    // While the index is rebuilt the answer may lack older rows, and then says so.
    const bool said = answer && answer->index_incomplete;
    const char* verdict = same ? (said ? "yes, said to be incomplete" : "yes")
                               : said ? "no, said to be incomplete" : "NO";
    std::printf("  %-16s %4zu rows: search %8.1f ms, plain FTS5 %7.1f ms (%zu rows), plain statement %8.1f ms, "
                "same rows: %s\n",
                label, found ? found->size() : 0, tarvion::bench::median(times), tarvion::bench::median(fts5_times),
                fts5 ? fts5->size() : 0, plain_ms, verdict);
  }
}

void print_index_size(const Cache& c) {
  auto lk = c.store.lock();
  auto size = [&](const char* sql) -> double {
    auto st = lk->prepare(sql);
    if (!st || !*st->step()) return -1;
    return static_cast<double>(st->int64(0)) / 1048576.0;
  };
  std::printf("  bodies %.0f MB, their index %.0f MB; headers' index %.0f MB\n",
              size("SELECT sum(length(html)) FROM bodies"), size("SELECT sum(length(block)) FROM hladanie_tela_data"),
              size("SELECT sum(length(block)) FROM hladanie_hlavicky_data"));
}

// The same cache as an older program left it (no index at all), opened again: the filler
// starts from nothing, and the searches run at once. A copy of it in `scratch`, so that a
// kept cache stays whole.
void print_during_rebuild(Cache& c, const std::filesystem::path& scratch) {
  c.store = Store();  // closed: its log is folded into the file, which is then whole
  const auto copy = scratch / ("rebuild-" + c.file.filename().string());
  remove_cache(copy);
  if (auto conn = db::Connection::open(c.file.string()))  // a run cut short left its log beside the file
    (void)conn->exec_batch("PRAGMA wal_checkpoint(TRUNCATE)");
  std::error_code ec;
  if (!std::filesystem::copy_file(c.file, copy, ec)) std::fprintf(stderr, "copy: %s\n", ec.message().c_str()), std::exit(1);
  std::printf("  copied for the rebuild\n");
  c.file = copy;
  {
    auto conn = db::Connection::open(c.file.string());
    if (!conn) return;
    (void)conn->exec_batch("DROP TABLE hladanie_hlavicky; DROP TABLE hladanie_tela; DROP TABLE hladanie_hlavicky_dvojice;"
                           "DROP TABLE hladanie_tela_dvojice; DROP TABLE IF EXISTS hladanie_hlavicky_slova;"
                           "DROP TABLE IF EXISTS hladanie_tela_slova; DROP TABLE hladanie_stav");
  }
  auto s = open_store(c.file);
  if (!s) return;
  c.store = *s;
  print_cases(c, "while the index is rebuilt", 1);
  c.store = Store();
  remove_cache(copy);
}

bool phase(const char* name) {
  const char* p = std::getenv("TARVION_BENCH_PHASES");
  return !p || !*p || std::string(p) == name;
}

// `keep`: the folder of kept caches, or empty to build each in `scratch` and remove it.
void run(const std::filesystem::path& scratch, const std::filesystem::path& keep, int count) {
  const bool kept = !keep.empty() && std::filesystem::exists(mark_of(file_of(keep, count)));
  if (kept && !phase("complete")) {
    Cache c;
    c.file = file_of(keep, count);
    c.messages = count;
    std::printf("\n%d messages (%d bodies) kept from an earlier run\n", count, count / 10);
    return print_during_rebuild(c, scratch);
  }
  Cache c = kept ? reopen(keep, count) : build(keep.empty() ? scratch : keep, count);
  if (!keep.empty() && !kept) {
    std::FILE* f = std::fopen(mark_of(c.file).c_str(), "w");
    if (f) std::fclose(f);
  }
  print_index_size(c);
  if (phase("complete")) print_cases(c, "index complete", 5);
  const auto built = c.file;
  if (phase("rebuild")) print_during_rebuild(c, scratch);
  if (keep.empty()) remove_cache(built);
}

std::vector<int> sizes() {
  std::vector<int> out;
  if (const char* list = std::getenv("TARVION_BENCH_SIZES"); list && *list) {
    for (const char* p = list; *p;) {
      char* end = nullptr;
      long n = std::strtol(p, &end, 10);
      if (end == p) break;
      if (n > 0) out.push_back(static_cast<int>(n));
      p = *end == ',' ? end + 1 : end;
    }
    return out;
  }
  out = {10'000, 100'000};
  if (const char* m = std::getenv("TARVION_BENCH_MILLION"); m && std::string(m) == "1") out.push_back(1'000'000);
  return out;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a file
  auto dir = std::filesystem::temp_directory_path() / ("tarvion-search-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path keep;
  if (const char* k = std::getenv("TARVION_BENCH_KEEP"); k && *k) {
    keep = k;
    std::filesystem::create_directories(keep);
  }
  for (int n : sizes()) run(dir, keep, n);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
