// The message cache at the size of a heavy user: 100,000 headers over 3 accounts and
// 20,000 cached HTML bodies of 5-50 KB with Slovak text. Measures one sync batch, the
// newest-first folder list, the worst local searches (nothing matches, so every row is
// read and folded), and how long a folder list waits for the store lock meanwhile.
//
// The searches run twice: through the search index (search_messages as the program runs
// it) and as the plain statement alone (the floor and the figure before the index), on
// the same cache in the same run. Then the filter search's worst case, the size of the
// index, and how long an older cache without the index takes to be filled in the
// background while a folder list is asked for.
//
//   cmake --build build --target bench && build/bench/cache_bench
//
// The cache is built in a temporary folder at start (its figures are printed first)
// and removed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/db.hpp"
#include "store/db_row.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"
#include "store/search_index.hpp"
#include "store/store_search.hpp"
#include "mail/search.hpp"
#include "index_fill.hpp"
#include "mail_html.hpp"
#include "random_words.hpp"
#include "search_floor.hpp"

namespace {

using namespace tarvion;
using Clock = std::chrono::steady_clock;

constexpr int kHeaders = 100'000;
constexpr int kBodies = 20'000;
constexpr int kBatch = 1'500;
const std::array<const char*, 3> kAccounts = {"a1b2c3d4-0000-4000-8000-000000000001",
                                              "a1b2c3d4-0000-4000-8000-000000000002",
                                              "a1b2c3d4-0000-4000-8000-000000000003"};
// Share of each account's mail per folder.
const std::array<std::pair<const char*, int>, 4> kFolders = {
    {{"INBOX", 55}, {"Archív", 25}, {"Odoslané", 15}, {"Projekty/Ročná uzávierka", 5}}};

const std::vector<std::string>& kWords = bench::kMailWords;
const std::vector<std::string> kNames = {"Ján Novák",     "Mária Horváthová", "Peter Kováč",  "Zuzana Vargová",
                                         "Ľubomír Šťastný", "Katarína Tóthová", "Jozef Baláž", "Eva Nagyová",
                                         "Milan Molnár",  "Jana Lukáčová",    "Tomáš Čierny", "Ivana Šimková"};

struct Fixture {
  std::filesystem::path dir;
  Store store;
  std::mt19937 rng{20261215};
  std::vector<MessageSummary> inbox_batch;  // 1,500 cached INBOX headers of account 1, for the re-sync
};

Fixture* g = nullptr;

std::string words(std::mt19937& rng, int n) { return bench::random_words(rng, kWords, n); }

std::string rfc3339_at(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
  return buf;
}

std::string ascii_mailbox(std::string name) {
  // "Ľubomír Šťastný" -> "lubomir.stastny"-like: keep ASCII letters, blank becomes a dot.
  std::string out;
  for (unsigned char c : name) {
    if (c == ' ') out += '.';
    else if (c < 0x80) out += static_cast<char>(std::tolower(c));
  }
  return out;
}

MessageSummary random_header(std::mt19937& rng, uint32_t uid) {
  std::uniform_int_distribution<int64_t> when(1672531200, 1796083200);  // 2023-01-01 .. 2026-12-01
  std::uniform_int_distribution<size_t> who(0, kNames.size() - 1);
  std::uniform_int_distribution<int> pct(0, 99);
  MessageSummary m;
  m.uid = uid;
  m.subject = words(rng, 3 + pct(rng) % 6);
  m.from_name = kNames[who(rng)];
  m.from_email = ascii_mailbox(m.from_name) + "@firma.sk";
  m.date = rfc3339_at(when(rng));
  m.seen = pct(rng) < 80;
  m.flagged = pct(rng) < 3;
  m.snippet = words(rng, 18);
  m.size = static_cast<uint32_t>(2000 + pct(rng) * 900);
  m.has_attachments = pct(rng) < 20;
  m.message_id = "<" + std::to_string(uid) + "." + std::to_string(pct(rng)) + "@firma.sk>";
  m.thread_id = m.message_id;
  return m;
}

std::string random_html(std::mt19937& rng, size_t target) {
  std::uniform_int_distribution<int> pct(0, 99);
  std::string html = bench::mail_html_start(rng, target);
  html += "</div><p>S pozdravom<br>" + kNames[static_cast<size_t>(pct(rng)) % kNames.size()] + "</p></body></html>";
  return html;
}

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void build_cache(Fixture& f) {
  {
    auto lk = f.store.lock();
    for (size_t i = 0; i < kAccounts.size(); ++i) {
      auto r = lk->execute(
          "INSERT INTO accounts (id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,smtp_security,"
          "username) VALUES (?1,?2,?3,'127.0.0.1',993,'tls','127.0.0.1',465,'tls',?3)",
          kAccounts[i], "Účet " + std::to_string(i + 1), "ucet" + std::to_string(i + 1) + "@firma.sk");
      if (!r) std::fprintf(stderr, "account: %s\n", r.error().text.c_str());
    }
  }
  // Headers go in through the real sync path, in sync-sized batches.
  auto t0 = Clock::now();
  int written = 0;
  for (size_t a = 0; a < kAccounts.size(); ++a) {
    int per_account = kHeaders / 3 + (a == 0 ? kHeaders % 3 : 0);
    int left = per_account;
    for (size_t k = 0; k < kFolders.size(); ++k) {
      const auto& [folder, share] = kFolders[k];
      int n = k + 1 == kFolders.size() ? left : per_account * share / 100;
      left -= n;
      std::vector<MessageSummary> batch;
      for (int uid = 1; uid <= n; ++uid) {
        batch.push_back(random_header(f.rng, static_cast<uint32_t>(uid)));
        if (static_cast<int>(batch.size()) == kBatch || uid == n) {
          if (auto r = upsert_headers(f.store, kAccounts[a], folder, batch); !r) {
            std::fprintf(stderr, "upsert: %s\n", r.error().text.c_str());
            std::exit(1);
          }
          if (a == 0 && std::string(folder) == "INBOX" && f.inbox_batch.empty()) f.inbox_batch = batch;
          written += static_cast<int>(batch.size());
          batch.clear();
        }
      }
    }
  }
  double header_ms = ms_since(t0);

  // Bodies of a random fifth of the messages, written in one transaction: only their
  // presence matters here, not the speed of body_put one by one.
  t0 = Clock::now();
  size_t body_bytes = 0;
  {
    auto lk = f.store.lock();
    auto tx = db::Transaction::begin(lk.conn());
    auto st = lk->prepare(
        "INSERT OR REPLACE INTO bodies (account_id,folder,uid,html,text,att_names) SELECT account_id,folder,uid,?1,"
        "NULL,?2 FROM messages WHERE rowid = ?3");
    std::uniform_int_distribution<size_t> size(5 * 1024, 50 * 1024);
    std::vector<int64_t> rows(static_cast<size_t>(written));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int64_t>(i) + 1;
    std::shuffle(rows.begin(), rows.end(), f.rng);
    for (int i = 0; i < kBodies; ++i) {
      std::string html = random_html(f.rng, size(f.rng));
      body_bytes += html.size();
      std::string names = i % 5 == 0 ? words(f.rng, 1) + ".pdf " + words(f.rng, 1) + ".xlsx" : "";
      (void)st->bind_all(html, names, rows[static_cast<size_t>(i)]);
      (void)st->run();
      sqlite3_reset(st->raw());
    }
    (void)tx->commit();
  }
  double body_ms = ms_since(t0);
  int64_t bodies = 0;
  {
    auto lk = f.store.lock();
    auto st = lk->prepare("SELECT COUNT(*) FROM bodies");
    if (st && *st->step()) bodies = st->int64(0);
  }
  std::printf("cache built: %d headers in %.0f ms (batches of %d through upsert_headers); %lld bodies, %.0f MB "
              "of HTML, in %.0f ms\n",
              written, header_ms, kBatch, static_cast<long long>(bodies), body_bytes / 1048576.0, body_ms);
}

// Where the time of a words-only search goes: one pass over every cached HTML body
// reading it, matching it unfolded, and folding it first, as the search does.
void print_breakdown(const Store& store) {
  const std::pair<const char*, const char*> passes[] = {
      {"read every html (length)", "SELECT sum(length(html)) FROM bodies"},
      {"instr on the stored html", "SELECT count(*) FROM bodies WHERE instr(html, 'xylofonovy') > 0"},
      {"LIKE on the stored html", "SELECT count(*) FROM bodies WHERE html LIKE '%xylofonovy%'"},
      {"bezdia(html) LIKE", "SELECT count(*) FROM bodies WHERE bezdia(COALESCE(html,'')) LIKE '%xylofonovy%'"},
  };
  {
    auto lk = store.lock();  // warm the page cache first
    if (auto st = lk->prepare(passes[0].second)) (void)st->run();
  }
  for (const auto& [label, sql] : passes) {
    auto lk = store.lock();
    auto t0 = Clock::now();
    auto st = lk->prepare(sql);
    if (st) (void)st->run();
    std::printf("one pass over the bodies, %s: %.0f ms\n", label, ms_since(t0));
  }
}

void print_plan(const Store& store, const std::string& label, const std::string& sql) {
  auto lk = store.lock();
  auto st = lk->prepare("EXPLAIN QUERY PLAN " + sql);
  if (!st) return;
  std::string plan;
  while (*st->step()) plan += (plan.empty() ? "" : "; ") + st->text(3);
  std::printf("plan of %s: %s\n", label.c_str(), plan.c_str());
}

const MessageSearch kNoMatchWithSender{.sender = "Ignác Neexistujúci",
                                       .words = {"xylofónový", "kvadrilión", "zebrovitý"},
                                       .limit = 300};
const MessageSearch kNoMatchWordsOnly{.words = {"xylofónový", "kvadrilión", "zebrovitý"}, .limit = 300};

// Indexes (untimed) whatever the background filler has not done yet; answers its time.
double index_the_rest(const Store& store) { return bench::index_all(store); }

void BM_UpsertNewBatch(benchmark::State& state) {
  std::mt19937 rng(7);
  std::vector<MessageSummary> batch;
  for (uint32_t uid = 1; uid <= kBatch; ++uid) batch.push_back(random_header(rng, uid));
  int run = 0;
  double indexing = 0;
  for (auto _ : state) {
    // A folder seen for the first time: every header is new. The sync's own cost; the
    // filler's indexing of the batch afterwards is counted apart.
    auto r = upsert_headers(g->store, kAccounts[1], "Nový priečinok " + std::to_string(run++), batch);
    if (!r) state.SkipWithError(r.error().text.c_str());
    state.PauseTiming();
    indexing += index_the_rest(g->store);
    state.ResumeTiming();
  }
  state.counters["index_ms"] = indexing / static_cast<double>(state.iterations());
}

// The same new batch into two empty stores, one of them without the index (no triggers,
// nothing for the filler): what keeping the index current costs a sync, whose new headers
// the filler indexes in the background meanwhile (the second figure is the floor).
void upsert_into_fresh(benchmark::State& state, bool without_index) {
  std::mt19937 rng(7);
  std::vector<MessageSummary> batch;
  for (uint32_t uid = 1; uid <= kBatch; ++uid) batch.push_back(random_header(rng, uid));
  auto s = open_store(g->dir / (without_index ? "floor.sqlite" : "fresh.sqlite"));
  if (!s) return state.SkipWithError("store");
  if (without_index) {
    auto lk = s->lock();
    (void)lk->exec_batch("DROP TRIGGER hladanie_hlavicky_ai; DROP TRIGGER hladanie_hlavicky_ad; "
                         "DROP TRIGGER hladanie_hlavicky_au; DROP INDEX hladanie_messages_prilohy; "
                         "DROP TRIGGER hladanie_tela_ai; DROP TRIGGER hladanie_tela_ad; DROP TRIGGER hladanie_tela_au; "
                         "UPDATE hladanie_stav SET hotovo=9223372036854775807");  // the filler finds nothing
  }
  int run = 0;
  double indexing = 0;
  for (auto _ : state) {
    auto r = upsert_headers(*s, kAccounts[1], "Priečinok " + std::to_string(run++), batch);
    if (!r) state.SkipWithError(r.error().text.c_str());
    state.PauseTiming();
    indexing += index_the_rest(*s);
    state.ResumeTiming();
  }
  state.counters["index_ms"] = indexing / static_cast<double>(state.iterations());
}
void BM_UpsertNewBatchFreshStore(benchmark::State& state) { upsert_into_fresh(state, false); }
void BM_UpsertNewBatchFreshStoreWithoutIndex(benchmark::State& state) { upsert_into_fresh(state, true); }

void BM_UpsertResyncBatch(benchmark::State& state) {
  auto batch = g->inbox_batch;
  for (auto _ : state) {
    // Every header already cached: only flags and ids are updated.
    for (auto& m : batch) m.seen = !m.seen;
    auto r = upsert_headers(g->store, kAccounts[0], "INBOX", batch);
    if (!r) state.SkipWithError(r.error().text.c_str());
  }
}

void BM_FolderList100(benchmark::State& state) {
  for (auto _ : state) {
    auto rows = folder_messages(g->store, kAccounts[0], "INBOX", 100);
    if (!rows || rows->size() != 100) state.SkipWithError("folder list failed");
    benchmark::DoNotOptimize(rows);
  }
}

void BM_AllInboxes200(benchmark::State& state) {
  for (auto _ : state) {
    auto rows = inbox_or_flagged_messages(g->store, 200, false);
    if (!rows) state.SkipWithError(rows.error().text.c_str());
    benchmark::DoNotOptimize(rows);
  }
}

void BM_AllStarred200(benchmark::State& state) {
  for (auto _ : state) {
    auto rows = inbox_or_flagged_messages(g->store, 200, true);
    if (!rows) state.SkipWithError(rows.error().text.c_str());
    benchmark::DoNotOptimize(rows);
  }
}

// The known-UID set of an INBOX sync: the UIDs alone, beside reading the same newest
// rows whole as the set once did.
void BM_KnownUids(benchmark::State& state) {
  for (auto _ : state) {
    auto uids = newest_uids(g->store, kAccounts[0], "INBOX", 100'000);
    if (!uids) state.SkipWithError(uids.error().text.c_str());
    benchmark::DoNotOptimize(uids);
  }
}
void BM_KnownUidsAsWholeRows(benchmark::State& state) {
  for (auto _ : state) {
    auto rows = folder_messages(g->store, kAccounts[0], "INBOX", 100'000);
    if (!rows) state.SkipWithError(rows.error().text.c_str());
    benchmark::DoNotOptimize(rows);
  }
}

// The spam verdict's sender: one cached row by its key.
void BM_CachedRowByKey(benchmark::State& state) {
  auto newest = folder_messages(g->store, kAccounts[0], "INBOX", 1);
  const uint32_t uid = newest && !newest->empty() ? newest->front().uid : 1;
  for (auto _ : state) {
    auto row = cached_message(g->store, kAccounts[0], "INBOX", uid);
    if (!row || !*row) state.SkipWithError("no cached row");
    benchmark::DoNotOptimize(row);
  }
}

// The plain statement, without the index, on the writing connection.
Result<size_t> plain_search(const Store& store, const MessageSearch& q) {
  auto s = build_search_statement(q);
  auto lk = store.lock();
  auto st = lk->prepare(s.sql);
  if (!st) return fail(st.error());
  for (size_t i = 0; i < s.values.size(); ++i) (void)st->bind(static_cast<int>(i + 1), s.values[i]);
  size_t n = 0;
  for (;;) {
    auto more = st->step();
    if (!more) return fail(more.error());
    if (!*more) return n;
    ++n;
  }
}

// Waits (untimed) until the background filler has indexed everything written so far.
void wait_filled() { (void)index_the_rest(g->store); }

void run_search(benchmark::State& state, const MessageSearch& q) {
  wait_filled();
  for (auto _ : state) {
    auto rows = search_messages(g->store, q);
    if (!rows) state.SkipWithError(rows.error().text.c_str());
    else if (!rows->empty()) state.SkipWithError("the search was meant to find nothing");
  }
}

void run_plain(benchmark::State& state, const MessageSearch& q) {
  for (auto _ : state) {
    auto rows = plain_search(g->store, q);
    if (!rows) state.SkipWithError(rows.error().text.c_str());
    else if (*rows) state.SkipWithError("the search was meant to find nothing");
  }
}

const MessageSearch kNoMatchOneWord{.words = {"xylofónový"}, .limit = 300};

void BM_SearchNothingWithSender(benchmark::State& state) { run_search(state, kNoMatchWithSender); }
void BM_SearchNothingWordsOnly(benchmark::State& state) { run_search(state, kNoMatchWordsOnly); }
void BM_SearchNothingOneWord(benchmark::State& state) { run_search(state, kNoMatchOneWord); }
void BM_PlainStatementWithSender(benchmark::State& state) { run_plain(state, kNoMatchWithSender); }
void BM_PlainStatementWordsOnly(benchmark::State& state) { run_plain(state, kNoMatchWordsOnly); }
void BM_PlainStatementOneWord(benchmark::State& state) { run_plain(state, kNoMatchOneWord); }

// A hit: a word of the corpus, in many bodies, newest 300 of them.
void BM_SearchCommonWord(benchmark::State& state) {
  wait_filled();
  for (auto _ : state) {
    auto rows = search_messages(g->store, {.words = {"uzávierka"}, .limit = 300});
    if (!rows || rows->size() != 300) state.SkipWithError("expected 300 rows");
  }
}

// Every relaxation step runs: three words and a sender that match nothing.
void BM_FilterSearchWorstCase(benchmark::State& state) {
  AiFilter f{.od = "Ignác Neexistujúci", .slova = {"xylofónový", "kvadrilión", "zebrovitý"},
             .od_datumu = "2024-01-01", .do_datumu = "2024-12-31"};
  wait_filled();
  for (auto _ : state) {
    auto r = search_with_filter(g->store, f);
    if (!r) state.SkipWithError(r.error().text.c_str());
    else if (!r->rows.empty()) state.SkipWithError("the search was meant to find nothing");
  }
}

using bench::plain_rows;
using bench::uids_of;

template <class F>
double median_ms_of_5(F&& run) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    auto t = Clock::now();
    run();
    times.push_back(ms_since(t));
  }
  std::sort(times.begin(), times.end());
  return times[2];
}

// Every kind of word: short and long, common and rare, accents folded, several words,
// sender and dates beside them. Each through search_messages (median of 5) beside the
// plain statement (once) on the same cache, with whether both found the same rows.
void print_word_searches(const Store& store) {
  wait_filled();
  const std::vector<std::pair<const char*, MessageSearch>> cases = {
      {"zo qx", {.words = {"zo", "qx"}}},
      {"qx", {.words = {"qx"}}},
      {"č", {.words = {"č"}}},
      {"c", {.words = {"c"}}},
      {"q", {.words = {"q"}}},
      {"ab", {.words = {"ab"}}},
      {"zo", {.words = {"zo"}}},
      {"a_q", {.words = {"a_q"}}},
      {"tab", {.words = {"tab"}}},
      {"ab č", {.words = {"ab", "č"}}},
      {"č ž ab", {.words = {"č", "ž", "ab"}}},
      {"ab uzávierka", {.words = {"ab", "uzávierka"}}},
      {"ab xylofónový", {.words = {"ab", "xylofónový"}}},
      {"uzávierka", {.words = {"uzávierka"}}},
      {"DAKUJEM", {.words = {"DAKUJEM"}}},
      {"ďakujem zmluva", {.words = {"ďakujem", "zmluva"}}},
      {"sender jq", {.sender = "jq"}},
      {"sender nov + ab", {.sender = "nov", .words = {"ab"}}},
      {"ab in 2024", {.words = {"ab"}, .date_from = "2024-01-01", .date_to = "2024-12-31"}},
      {"ab in Jan 2023", {.words = {"ab"}, .date_from = "2023-01-01", .date_to = "2023-01-31"}},
      {"ab unread+att", {.words = {"ab"}, .unread = true, .with_attachments = true}},
  };
  std::printf("local searches, 300 rows at most (goal: within 200 ms, the same rows as the plain statement)\n");
  for (auto [what, q] : cases) {
    q.limit = 300;
    Result<std::vector<MessageSummary>> found;
    double index_ms = median_ms_of_5([&] { found = search_messages(store, q); });
    auto t = Clock::now();
    auto plain = plain_rows(store, q);
    double plain_ms = ms_since(t);
    bool same = found && plain && uids_of(*found) == uids_of(*plain);
    std::printf("  %-16s %4zu rows: search %7.1f ms, plain statement %8.1f ms, same rows: %s\n", what,
                found ? found->size() : 0, index_ms, plain_ms, same ? "yes" : "NO");
  }
  // hladaj_filtrom with text: every step it needs, through the index and as plain statements.
  const std::vector<std::pair<const char*, AiFilter>> filters = {
      {"ab", {.slova = {"ab"}}},
      {"č, unread", {.slova = {"č"}, .neprecitane = true}},
      {"zo qx (all steps)", {.slova = {"zo", "qx"}}},
      {"Novák ab 2024", {.od = "Novák", .slova = {"ab"}, .od_datumu = "2024-01-01", .do_datumu = "2024-12-31"}},
      {"ab xylofónový", {.slova = {"ab", "xylofónový"}}},
  };
  std::printf("hladaj_filtrom with words (goal: within 200 ms, the same answer as with plain statements)\n");
  for (const auto& [what, f] : filters) {
    Result<SearchAnswer> found;
    double index_ms = median_ms_of_5([&] { found = search_with_filter(store, f); });
    auto t = Clock::now();
    auto plain = search_with_filter(f, [&](const MessageSearch& q) { return plain_rows(store, q); });
    double plain_ms = ms_since(t);
    bool same = found && plain && uids_of(found->rows) == uids_of(plain->rows) &&
                found->explanation == plain->explanation;
    std::printf("  %-18s %4zu rows: search %7.1f ms, plain statements %8.1f ms, same answer: %s\n", what,
                found ? found->rows.size() : 0, index_ms, plain_ms, same ? "yes" : "NO");
  }
}

// A folder list (what cached_headers runs) asked for 5 ms into a search: how long it
// waits for the lock, that is its latency minus its time on an idle store.
void lock_wait(benchmark::State& state, const MessageSearch& q) {
  wait_filled();
  auto t_idle = Clock::now();
  (void)folder_messages(g->store, kAccounts[0], "INBOX", 100);
  double idle_ms = ms_since(t_idle);
  double total_wait = 0, total_search = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    double search_ms = 0;
    std::thread searcher([&] {
      (void)search_messages(g->store, q);
      search_ms = ms_since(t0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto t1 = Clock::now();
    (void)folder_messages(g->store, kAccounts[0], "INBOX", 100);
    double latency = ms_since(t1);
    searcher.join();
    total_wait += latency - idle_ms;
    total_search += search_ms;
  }
  state.counters["list_wait_ms"] = total_wait / static_cast<double>(state.iterations());
  state.counters["search_ms"] = total_search / static_cast<double>(state.iterations());
}

void BM_LockWaitDuringSearchWithSender(benchmark::State& state) { lock_wait(state, kNoMatchWithSender); }
void BM_LockWaitDuringSearchWordsOnly(benchmark::State& state) { lock_wait(state, kNoMatchWordsOnly); }

int64_t blob_bytes(const Store& store, const std::string& sql) {
  auto lk = store.lock();
  auto st = lk->prepare(sql);
  if (!st || !*st->step()) return -1;
  return st->int64(0);
}

// What the index adds to the file, against the bodies it covers.
void print_index_size(const Store& store) {
  int64_t bodies = blob_bytes(store, "SELECT sum(length(CAST(html AS BLOB))) + sum(length(CAST(COALESCE(text,'') AS BLOB)))"
                                     " + sum(length(CAST(att_names AS BLOB))) FROM bodies");
  int64_t body_index = blob_bytes(store, "SELECT sum(length(block)) FROM hladanie_tela_data");
  int64_t header_index = blob_bytes(store, "SELECT sum(length(block)) FROM hladanie_hlavicky_data");
  std::printf("search index: bodies %.0f MB of text, their index %.0f MB (%.0f%%); header index %.1f MB\n",
              bodies / 1048576.0, body_index / 1048576.0, 100.0 * body_index / std::max<int64_t>(bodies, 1),
              header_index / 1048576.0);
}

// An older cache: the same file without the index. Opening it must not wait for the
// index; the filler fills it in the background while the folder list keeps answering.
void measure_fill(const std::filesystem::path& file) {
  {
    // A bare connection: no store, so no filler looking at the tables meanwhile.
    auto c = db::Connection::open(file.string());
    if (!c) return;
    (void)c->exec_batch("DROP TABLE hladanie_hlavicky; DROP TABLE hladanie_tela; DROP TABLE hladanie_stav; "
                        "DROP INDEX hladanie_messages_prilohy");
  }
  auto t0 = Clock::now();
  auto s = open_store(file);
  if (!s) return;
  double open_ms = ms_since(t0);
  auto t1 = Clock::now();
  (void)folder_messages(*s, kAccounts[0], "INBOX", 100);
  double first_list_ms = ms_since(t1);
  double worst_list_ms = 0;
  int lists = 0;
  for (;;) {
    bool ready = false;
    {
      auto lk = s->read_lock();
      auto r = search_index_ready(lk.conn());
      auto upto = headers_indexed_upto(lk.conn());
      ready = r && *r && upto && *upto >= kHeaders;
    }
    if (ready) break;
    auto t2 = Clock::now();
    (void)folder_messages(*s, kAccounts[0], "INBOX", 100);
    worst_list_ms = std::max(worst_list_ms, ms_since(t2));
    ++lists;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf("older cache: opened in %.0f ms, first folder list %.1f ms; index filled in the background in "
              "%.1f s, %d folder lists meanwhile, the slowest %.1f ms\n",
              open_ms, first_list_ms, ms_since(t0) / 1000.0, lists, worst_list_ms);
}

BENCHMARK(BM_UpsertNewBatch)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UpsertResyncBatch)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UpsertNewBatchFreshStore)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UpsertNewBatchFreshStoreWithoutIndex)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FolderList100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllInboxes200)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AllStarred200)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_KnownUids)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_KnownUidsAsWholeRows)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CachedRowByKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchNothingWithSender)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchNothingWordsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_SearchNothingWithSender)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SearchNothingWordsOnly)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SearchNothingOneWord)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SearchCommonWord)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FilterSearchWorstCase)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainStatementWithSender)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainStatementWordsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainStatementOneWord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LockWaitDuringSearchWithSender)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LockWaitDuringSearchWordsOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Fixture f;
  f.dir = std::filesystem::temp_directory_path() / ("tarvion-cache-bench-" + std::to_string(getpid()));
  auto s = open_store(f.dir / "tarvion.sqlite");
  if (!s) {
    std::fprintf(stderr, "%s\n", core_error_display(s.error()).c_str());
    return 1;
  }
  f.store = *s;
  g = &f;
  build_cache(f);
  print_plan(f.store, "the folder list",
             "SELECT uid FROM messages WHERE account_id='x' AND folder='INBOX' ORDER BY date DESC, uid DESC LIMIT 100");
  print_plan(f.store, "the search", build_search_statement(kNoMatchWithSender).sql);
  print_plan(f.store, "the search by candidates", build_search_statement(kNoMatchWithSender, SearchPlan::Candidates).sql);
  print_plan(f.store, "the search newest first", build_search_statement(kNoMatchWithSender, SearchPlan::Newest).sql);
  print_breakdown(f.store);
  print_index_size(f.store);
  print_word_searches(f.store);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  f.store = Store();
  measure_fill(f.dir / "tarvion.sqlite");
  std::error_code ec;
  std::filesystem::remove_all(f.dir, ec);
  return 0;
}
