// The search index of an older store (100,000 headers and 20,000 bodies written before the
// index existed) filled by the background filler, beside its floor in the same run: the
// same index built by one plain INSERT … SELECT per index table on a copy of the same file.
// Meanwhile a folder list (the newest 100 of an INBOX) is asked for every 20 ms, and its
// slowest answer is printed (goal: within 50 ms; the fill within 2x of the floor).
//
//   cmake --build build --target index_fill_bench && build/bench/index_fill_bench
//
// TARVION_BENCH_BODY_KB=MIN-MAX sets the size of the bodies' HTML (default 2-12 KB);
// TARVION_BENCH_HEADERS and TARVION_BENCH_BODIES the numbers of rows. The store is built
// in a temporary folder and removed at the end.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.hpp"
#include "random_words.hpp"
#include "store/bezdia.hpp"
#include "store/db.hpp"
#include "store/search_index.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"

namespace {

using namespace tarvion;
using bench::Clock;
using bench::ms_since;

// Rows alternate between these two accounts by their number. The timed folder list reads the first
// one, which holds the even-numbered rows.
constexpr const char* kAccounts[] = {"a1b2c3d4-0000-4000-8000-0000000000a1", "a1b2c3d4-0000-4000-8000-0000000000a2"};

const std::vector<std::string> kVocabulary = {
    "dobrý",    "deň",       "ďakujem",  "žiadosť", "faktúra",    "objednávka", "stretnutie", "zmluva",
    "príloha",  "rozpočet",  "týždeň",   "prosím",  "kolegovia",  "oddelenie",  "zákazník",   "dodávka",
    "termín",   "návrh",     "štvrtok",  "piatok",  "Bratislava", "Košice",     "Žilina",     "ďalší",
    "vážený",   "pani",      "uzávierka", "školenie", "cenník",   "reklamácia", "potvrdenie", "úhrada",
    "meeting",  "invoice",   "schedule", "report",  "customer",   "delivery",   "Monday",     "thanks"};
const std::vector<std::string> kNames = {"Ján Novák",      "Mária Horváthová", "Peter Kováč", "Zuzana Vargová",
                                         "Ľubomír Šťastný", "Katarína Tóthová", "John Smith",  "Anna Müller"};

// An unset or empty variable gives the fallback. Text that does not begin with a number counts as
// 0, as atoi reads it.
int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// Ends the whole process at the first failed step, naming it on stderr, since later figures would
// rest on it. std::exit skips the folder removal at the end of main, so the temporary store stays
// on disk after a failure.
void must(const Status& s, const char* what) {
  if (!s) std::fprintf(stderr, "%s: %s\n", what, s.error().text.c_str()), std::exit(1);
}

// Opens the file without open_store, so the caller decides when the index schema is made. SQLite
// keeps application functions per connection, so they are registered here before any SQL that
// calls them can run.
db::Connection bare(const std::filesystem::path& file) {
  auto c = db::Connection::open(file.string());
  if (!c) std::fprintf(stderr, "open: %s\n", c.error().text.c_str()), std::exit(1);
  must(register_bezdia(c->raw()), "bezdia");
  must(register_search_fold(c->raw()), "fold");
  return std::move(*c);
}

// Adds whole paragraphs until the target in bytes is reached, so the result runs past it by up to
// one paragraph plus the closing tags.
std::string html_of(std::mt19937& rng, size_t target) {
  std::string out = "<html><body><div style=\"font-family:Calibri,sans-serif;font-size:11pt\">";
  while (out.size() < target) out += "<p>" + bench::random_words(rng, kVocabulary, 30) + ".</p>";
  return out + "<p>S pozdravom</p></body></html>";
}

// The store as an older program left it: headers and bodies, no search index at all.
void build_older(const std::filesystem::path& file, int headers, int bodies, size_t min_kb, size_t max_kb) {
  {
    auto s = open_store(file);  // the schema of today, the index dropped below
    if (!s) std::fprintf(stderr, "store\n"), std::exit(1);
  }
  // The block above has ended, so the store object is gone before this connection starts writing
  // to the same file.
  auto c = bare(file);
  for (const char* id : kAccounts) {
    auto r = c.execute("INSERT INTO accounts (id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,"
                   "smtp_security,username) VALUES (?1,'Jana','jana@firma.sk','127.0.0.1',993,'tls','127.0.0.1',465,"
                   "'tls','jana')",
                   id);
    if (!r) std::fprintf(stderr, "account: %s\n", r.error().text.c_str()), std::exit(1);
  }
  // The fixed seed starts the same random sequence in every run, which keeps the figures of
  // different runs comparable.
  std::mt19937 rng(20261218);
  std::uniform_int_distribution<int> pct(0, 99);
  // The bounds are in bytes and the minimum must not exceed the maximum, or the distribution is
  // undefined.
  std::uniform_int_distribution<size_t> size(min_kb * 1024, max_kb * 1024);
  const int64_t now = 1797552000;  // 2026-12-18
  auto tx = db::Transaction::begin(c);
  if (!tx) std::exit(1);
  // ?11 fills both message_id and thread_id. As it is built from the row's number, each message is
  // a thread of its own.
  auto st = c.prepare("INSERT INTO messages (account_id,folder,uid,subject,from_name,from_email,date,seen,snippet,"
                      "size,has_attachments,message_id,thread_id) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,4000,?10,?11,?11)");
  if (!st) std::exit(1);
  for (int i = 0; i < headers; ++i) {
    const char* account = kAccounts[i % 2];
    // Of every ten rows, 0, 2 and 4 fall in the first account's INBOX, 1, 3 and 5 in the second's,
    // and the other four in the archive folder. With 100,000 headers, the listed INBOX therefore
    // holds 30,000.
    const char* folder = i % 10 < 6 ? "INBOX" : "Archív";
    const std::string& name = kNames[static_cast<size_t>(pct(rng)) % kNames.size()];
    char date[40];
    // Dates rise with the row number, 900 seconds apart, and the last row lies 15 minutes before
    // `now`. 100,000 headers reach back about 1,042 days.
    const time_t t = static_cast<time_t>(now - static_cast<int64_t>(headers - i) * 900);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
    (void)st->bind_all(account, folder, i + 1, bench::random_words(rng, kVocabulary, 5), name,
                       "odosielatel" + std::to_string(i % 40) + "@firma.sk", std::string(date), pct(rng) < 85 ? 1 : 0,
                       bench::random_words(rng, kVocabulary, 16), pct(rng) < 20 ? 1 : 0,
                       "<" + std::to_string(i) + "@firma.sk>");
    (void)st->run();
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the next
    // round depends on this.
    sqlite3_reset(st->raw());
  }
  // The account, folder and uid are copied from the message with the given rowid, so a body
  // matches an existing header; a rowid without a message inserts nothing. The text column stays
  // NULL, which leaves the HTML as the body's content to index.
  auto b = c.prepare("INSERT INTO bodies (account_id,folder,uid,html,text,att_names) SELECT account_id,folder,uid,?1,"
                     "NULL,?2 FROM messages WHERE rowid=?3");
  if (!b) std::exit(1);
  // Spreads the bodies evenly over the headers: 100,000 / 20,000 gives a step of 5, so the bodies
  // belong to rowids 1, 6, 11 and so on up to 99,996. The inner max avoids a division by zero when
  // no bodies are asked for, the outer one keeps the step at 1 or more.
  const int step = std::max(headers / std::max(bodies, 1), 1);
  for (int i = 0; i < bodies; ++i) {
    (void)b->bind_all(html_of(rng, size(rng)), i % 5 == 0 ? std::string("zmluva.pdf") : std::string(),
                      static_cast<int64_t>(i) * step + 1);
    (void)b->run();
    sqlite3_reset(b->raw());
  }
  must(tx->commit(), "commit");
  // Runs after the commit because a checkpoint cannot run inside an open write transaction. The
  // checkpoint moves what is still in the write-ahead log into the main file; main measures and
  // copies that file alone, without its log.
  must(c.exec_batch("DROP TABLE hladanie_hlavicky; DROP TABLE hladanie_tela; DROP TABLE hladanie_hlavicky_dvojice;"
                    "DROP TABLE hladanie_tela_dvojice; DROP TABLE hladanie_hlavicky_slova; DROP TABLE hladanie_tela_slova;"
                    "DROP TABLE hladanie_stav; DROP INDEX hladanie_messages_prilohy; PRAGMA wal_checkpoint(TRUNCATE)"),
       "drop the index");
}

// The floor: the index's tables made as the program makes them, then filled by one
// INSERT … SELECT each, in one transaction.
double floor_ms(const std::filesystem::path& file) {
  // Works on its own copy, so the tables made here are not seen by the store that the background
  // filler fills.
  auto c = bare(file);
  must(c.exec_batch("PRAGMA recursive_triggers=ON; BEGIN IMMEDIATE"), "begin");
  must(search_index_schema(c), "schema");
  must(c.exec_batch("COMMIT"), "commit");
  constexpr const char* kHeaders = "subject,snippet,from_name,from_email";
  constexpr const char* kBodies = "text,html,att_names";
  const std::pair<const char*, const char*> tables[] = {
      {"hladanie_hlavicky", "hladanie_fold"}, {"hladanie_hlavicky_dvojice", "hladanie_dvojice"},
      {"hladanie_hlavicky_slova", "hladanie_slova"}, {"hladanie_tela", "hladanie_fold"},
      {"hladanie_tela_dvojice", "hladanie_dvojice"}, {"hladanie_tela_slova", "hladanie_slova"}};
  // The clock starts once the empty tables exist, so the floor covers the inserts, the progress
  // update and the commit, but not the making of the schema.
  auto t = Clock::now();
  must(c.exec_batch("BEGIN"), "begin");
  for (const auto& [fts, fn] : tables) {
    // The table's name picks its source: names beginning with hladanie_hlavicky read the four
    // header columns of messages, the others read the three columns of bodies. A new table must
    // keep to this prefix rule.
    const bool headers = std::string(fts).starts_with("hladanie_hlavicky");
    must(c.exec_batch(std::string("INSERT INTO ") + fts + "(rowid,doc) SELECT rowid," + fn + "(" +
                      (headers ? kHeaders : kBodies) + ") FROM " + (headers ? "messages" : "bodies")),
         fts);
  }
  // Marks each part as done up to the highest rowid of its source table, in the same transaction
  // as the rows themselves, so the recorded progress and the index are committed together.
  must(c.exec_batch("UPDATE hladanie_stav SET hotovo=CASE WHEN tabulka LIKE 'messages%' THEN (SELECT MAX(rowid) "
                    "FROM messages) ELSE (SELECT MAX(rowid) FROM bodies) END; COMMIT"),
       "commit");
  return ms_since(t);
}

// Whether every part of the index holds every row.
bool filled(const Store& store, int64_t headers, int64_t bodies) {
  // The lock is held until the function returns, as the statement runs on the connection it
  // guards.
  auto lk = store.read_lock();
  auto st = lk->prepare("SELECT tabulka, hotovo FROM hladanie_stav");
  if (!st) return false;
  int parts = 0;
  for (;;) {
    auto row = st->step();
    if (!row || !*row) break;
    const bool of_headers = st->text(0).starts_with("messages");
    // The rows were inserted into empty tables, so the number of rows is also the highest rowid,
    // and progress can be compared with the plain counts.
    if (st->int64(1) < (of_headers ? headers : bodies)) return false;
    ++parts;
  }
  // Fewer than four progress rows, as when the table is still empty or a read stops early, counts
  // as not filled.
  return parts == 4;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int headers = env_int("TARVION_BENCH_HEADERS", 100'000), bodies = env_int("TARVION_BENCH_BODIES", 20'000);
  size_t min_kb = 2, max_kb = 12;
  // A value with just one number changes the minimum and leaves the maximum at 12.
  if (const char* kb = std::getenv("TARVION_BENCH_BODY_KB"); kb && *kb)
    std::sscanf(kb, "%zu-%zu", &min_kb, &max_kb);
  // The process id keeps the folders of benches running at the same time apart.
  auto dir = std::filesystem::temp_directory_path() / ("tarvion-fill-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto older = dir / "older.sqlite", floor_file = dir / "floor.sqlite", fill_file = dir / "fill.sqlite";
  auto t = Clock::now();
  build_older(older, headers, bodies, min_kb, max_kb);
  std::printf("older store: %d headers, %d bodies of %zu-%zu KB, %.0f MB, written in %.1f s (load %s)\n", headers,
              bodies, min_kb, max_kb, static_cast<double>(std::filesystem::file_size(older)) / 1048576.0,
              ms_since(t) / 1000, bench::load_average().c_str());
  std::filesystem::copy_file(older, floor_file);
  std::filesystem::copy_file(older, fill_file);

  const double floor = floor_ms(floor_file);
  std::printf("floor, one INSERT … SELECT per index table: %.1f s (load %s)\n", floor / 1000,
              bench::load_average().c_str());

  // This clock starts before open_store, so unlike the floor, the filler's time includes opening
  // the store and creating the index tables.
  t = Clock::now();
  auto s = open_store(fill_file);
  if (!s) std::fprintf(stderr, "store\n"), std::exit(1);
  std::atomic<bool> stop = false;
  std::vector<double> lists;
  // The thread shares `s`, `stop` and `lists` by reference. `lists` has no lock, so main must not
  // touch it until the thread is joined.
  std::thread lister([&] {
    while (!stop) {
      auto t2 = Clock::now();
      auto rows = folder_messages(*s, kAccounts[0], "INBOX", 100);
      lists.push_back(ms_since(t2));
      // Exactly 100 rows are expected, so the first account's INBOX must hold that many, which
      // takes at least 331 headers.
      if (!rows || rows->size() != 100) std::fprintf(stderr, "folder list failed\n"), std::exit(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  while (!filled(*s, headers, bodies)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Taken before the thread is stopped, so waiting for its last list is not counted. The polling
  // above can add about 50 ms.
  const double fill = ms_since(t);
  stop = true;
  lister.join();
  std::sort(lists.begin(), lists.end());
  // With 200 lists this takes index 198, the second slowest; up to 100 lists it is the slowest
  // itself.
  const double p99 = lists.empty() ? 0 : lists[lists.size() * 99 / 100];
  std::printf("background filler: %.1f s, %.2fx the floor (goal 2x); %zu folder lists meanwhile, slowest %.1f ms, "
              "p99 %.1f ms (goal 50 ms) (load %s)\n",
              fill / 1000, fill / floor, lists.size(), lists.empty() ? 0 : lists.back(), p99,
              bench::load_average().c_str());
  *s = Store();
  // The store is released before its folder is deleted. With an error code, a failed removal does
  // not throw once the figures are printed.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
