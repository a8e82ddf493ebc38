// A folder's list page at a million cached headers (bench/million_cache.hpp), near its top,
// its middle and its end, beside the floor measured in the same run:
//
//   1. the floor: the page's plain SQLite statement on a connection of its own, its columns
//      read without being copied;
//   2. folder_messages with the list's last row as the cursor (100 rows);
//   3. cached_headers through the dispatch, its answer text written (100 rows);
//   4. load_older_messages below the cursor (200 rows the cache holds: no server is asked);
//   5. what a press cost before pages had a cursor: the page grown from the top to the same
//      place, once, at the middle;
//   6. get_profile while that grown page runs through cached_headers, beside get_profile alone;
//   7. the newest page, the page below a row at the middle, the page above a row (near the top,
//      at the middle, at the end) and the folder's oldest page, through folder_page and
//      cached_headers, each beside its own plain statement, and the same pages with each row's
//      thread facts (folder_page_threads, threads: true), with the thread entries none filled
//      (an older cache as opened), all filled, and a sync's 100,000 new rows in another folder
//      not filled yet, each fill timed, and what the same rows' facts add to a sync's answer
//      asked with threads (folder_rows_threads); the folder's count (folder_message_count,
//      cached_count);
//   8. get_profile sent again and again while each long kind runs, every sample timed from its
//      own send, its median and its largest beside the same samples taken alone: the grown
//      page through cached_headers, the first sync of a Dovecot INBOX of SYNC messages (each
//      round a new account, so each sync is a first one) and searches through hladaj_filtrom
//      (the million's index is not filled here: the filler is held, as right after an older
//      cache was opened). Beside each, where a slow answer waited: the longest wait for the
//      store's writing connection and the main loop's longest stall, in the same stretch,
//      which runs on for five samples after the long answer (its letting go is its work).
//   0. first, a start's prune of cached bodies with a retention set (prune_bodies), none to
//      prune, as it runs before the window's first answers;
//   9. last, half the million gone from the server (drop_unlisted, as a sync drops what
//      another client deleted), then the rest emptied from the cache (delete_folder_local, as
//      after the server emptied it), each with a row of another folder marked read every
//      20 ms meanwhile: how long that write waited at the longest.
// Goals: every page and every press 20 ms or less wherever it is in the folder, the oldest
// page 50 ms or less, the count 20 ms or less; the trivial call 5 ms or less while the long
// one runs.
//
//   cmake --build build --target list_page_bench
//   build/bench/list_page_bench [COUNT [SYNC]]     (default 1,000,000 and 20,000)
// Needs what the Dovecot peer needs (root, dovecot-imapd); the password is kept in memory.
#include <glib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app.hpp"
#include "bench_util.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_instance.hpp"
#include "dispatch.hpp"
#include "inbox_seed.hpp"
#include "mail/older_messages.hpp"
#include "million_cache.hpp"
#include "shell/plugins.hpp"
#include "store/accounts.hpp"
#include "store/store_messages.hpp"
#include "store/thread_rows.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

constexpr int kRuns = 21;
constexpr uint32_t kPage = 100;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// The plain statement: prepare, bind, step every row and look at each column once.
double floor_ms(db::Connection& c, const std::string& id, const ListPage<ListCursor>& page, uint32_t limit) {
  auto t = Clock::now();
  auto st = c.prepare(folder_messages_statement(page.from.has_value(), page.towards));
  if (!st) die("prepare");
  auto bound = page.from ? st->bind_all(id, std::string(kMillionFolder), limit, page.from->date, page.from->uid)
                         : st->bind_all(id, std::string(kMillionFolder), limit);
  if (!bound) die("bind");
  size_t bytes = 0;
  for (;;) {
    auto more = st->step();
    if (!more) die("step");
    if (!*more) break;
    for (int col = 0; col < 12; ++col) bytes += static_cast<size_t>(sqlite3_column_bytes(st->raw(), col));
  }
  const double ms = ms_since(t);
  if (bytes == 0) die("empty page");
  return ms;
}

// EXPLAIN QUERY PLAN of the page's statement: what shows the page seeks into the index, and
// reads it upwards for a page towards newer rows without sorting them.
void print_plan(db::Connection& c, bool after, Towards towards) {
  auto st = c.prepare("EXPLAIN QUERY PLAN " + folder_messages_statement(after, towards));
  if (!st) die("plan");
  const char* what = towards == Towards::older ? (after ? "below a cursor" : "first page")
                                               : (after ? "above a cursor" : "oldest page");
  for (;;) {
    auto more = st->step();
    if (!more) die("plan step");
    if (!*more) break;
    std::printf("  plan (%s): %s\n", what, st->text(3).c_str());
  }
}

// One command through the dispatch, its answer text written; dies unless it starts as `ok`.
double command_ms(app::App& app, const char* name, app::Json args, std::string_view ok) {
  std::optional<std::string> text;
  auto t = Clock::now();
  app::dispatch(app,
                app::Call{name, std::move(args), nullptr, [&](const app::Answer& a) { text = app::answer_text(a); }});
  while (!text) g_main_context_iteration(nullptr, TRUE);
  const double ms = ms_since(t);
  if (text->rfind(ok, 0) != 0) die(name);
  return ms;
}

double dispatch_ms(app::App& app, const std::string& id, const ListPage<ListCursor>& page, bool threads = false) {
  app::Json args = {{"accountId", id}, {"folder", kMillionFolder}, {"limit", kPage}};
  if (threads) args["threads"] = true;
  const char* side = page.towards == Towards::older ? "after" : "before";
  if (page.from) {
    args[std::string(side) + "Date"] = page.from->date;
    args[std::string(side) + "Uid"] = page.from->uid;
  } else if (page.towards == Towards::newer) {
    args["oldest"] = true;
  }
  return command_ms(app, "cached_headers", std::move(args), "{\"ok\":[{");
}

// A trivial call's answer time, alone or while a long list (the folder's first `long_rows`
// rows through cached_headers, as a press grew the page before) is in flight; that list's
// own time goes to `long_ms`.
double trivial_ms(app::App& app, const std::string& id, uint32_t long_rows, double* long_ms) {
  std::optional<double> trivial, whole;
  const auto t = Clock::now();
  if (long_rows) {
    app::dispatch(
        app, app::Call{"cached_headers", app::Json{{"accountId", id}, {"folder", kMillionFolder}, {"limit", long_rows}},
                       nullptr, [&](const app::Answer& a) {
                         if (!a) die("long list");
                         whole = ms_since(t);
                       }});
  }
  app::dispatch(app, app::Call{"get_profile", app::Json::object(), nullptr, [&](const app::Answer& a) {
                                 if (!a) die("get_profile");
                                 trivial = ms_since(t);
                               }});
  while (!trivial || (long_rows && !whole)) g_main_context_iteration(nullptr, TRUE);
  if (long_ms) *long_ms = whole.value_or(0);
  if (long_rows && *whole < *trivial) die("the long list answered before the trivial call");
  return *trivial;
}

// One get_profile's answer time, from its send.
double one_trivial(app::App& app) {
  std::optional<double> ms;
  const auto t = Clock::now();
  app::dispatch(app, app::Call{"get_profile", app::Json::object(), nullptr, [&](const app::Answer& a) {
                                 if (!a) die("get_profile");
                                 ms = ms_since(t);
                               }});
  while (!ms) g_main_context_iteration(nullptr, TRUE);
  return *ms;
}

// The main loop turned for `gap`, or until `stop` is set.
void idle_for(std::chrono::milliseconds gap, const std::optional<double>& stop) {
  const auto until = Clock::now() + gap;
  while (!stop && Clock::now() < until)
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

constexpr auto kGap = std::chrono::milliseconds(20);
constexpr int kTail = 5;  // samples taken after the long call's answer, still beside it

struct Beside {
  std::vector<double> trivial;  // answered while the long call was in flight
  std::vector<double> longs;    // each long call's own time
  double writer_wait = 0;       // the longest a thread waited for the store's writing connection
  double main_stall = 0;        // the longest the main loop ran late
};

// Where a slow answer waited while a long call runs: a thread takes the store's writing
// connection every 10 ms and lets it go at once (its longest wait), and a 5 ms timer on the
// main loop tells how late it fires (the longest stall of the main thread).
class WaitWatch {
 public:
  WaitWatch(const Store& store, Beside& into) : into_(into) {
    last_ = Clock::now();
    timer_ = g_timeout_add(kTick, on_tick, this);
    thread_ = std::jthread([this, store](std::stop_token stop) {
      while (!stop.stop_requested()) {
        const auto t = Clock::now();
        { auto held = store.lock(); }
        const double ms = ms_since(t);
        {
          // Never held across the sleep: the main loop's tick takes it too, and would wait.
          std::lock_guard guard(mutex_);
          into_.writer_wait = std::max(into_.writer_wait, ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~WaitWatch() {
    thread_ = {};
    g_source_remove(timer_);
  }
  WaitWatch(const WaitWatch&) = delete;
  WaitWatch& operator=(const WaitWatch&) = delete;

 private:
  static constexpr unsigned kTick = 5;
  static gboolean on_tick(gpointer self) {
    auto* w = static_cast<WaitWatch*>(self);
    const double late = ms_since(w->last_) - kTick;
    w->last_ = Clock::now();
    std::lock_guard guard(w->mutex_);
    w->into_.main_stall = std::max(w->into_.main_stall, late);
    return G_SOURCE_CONTINUE;
  }
  Beside& into_;
  std::mutex mutex_;
  Clock::time_point last_;
  guint timer_ = 0;
  std::jthread thread_;
};

// The long call sent, then get_profile one after another, `kGap` apart, until it answers.
void trivial_beside(app::App& app, const Store& store, const std::string& name, app::Json args, Beside& into) {
  std::optional<double> whole;
  std::optional<std::string> failed;
  WaitWatch watch(store, into);
  const auto t = Clock::now();
  app::dispatch(app, app::Call{name, std::move(args), nullptr, [&](const app::Answer& a) {
                                 if (!a) failed = a.error().text;
                                 whole = ms_since(t);
                               }});
  // The samples go on a little past the answer: letting go of what the long call held is
  // its work too, and a sample sent just before the answer is as much beside it.
  std::optional<double> never;
  for (int tail = kTail; tail > 0; tail -= whole ? 1 : 0) {
    into.trivial.push_back(one_trivial(app));
    idle_for(kGap, whole ? never : whole);
  }
  if (failed) std::fprintf(stderr, "%s: %s\n", name.c_str(), failed->c_str()), std::exit(1);
  into.longs.push_back(*whole);
}

double largest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void print_beside(const char* label, const Beside& b, const Beside& alone) {
  std::printf(
      "  get_profile beside %-28s (%zu long calls, median %.0f ms): %3zu samples, median %.2f ms, max %.2f ms (goal 5 "
      "ms); floor alone: median %.2f ms, max %.2f ms\n"
      "      the longest wait for the writing connection %.1f ms beside it (alone %.1f ms), the main loop's longest "
      "stall %.1f ms (alone %.1f ms)\n",
      label, b.longs.size(), median(b.longs), b.trivial.size(), b.trivial.empty() ? 0 : median(b.trivial),
      largest(b.trivial), median(alone.trivial), largest(alone.trivial), b.writer_wait, alone.writer_wait, b.main_stall,
      alone.main_stall);
}

// Part 8: each long kind three times, the floor sampled the same way between them.
void trivial_beside_each(app::App& app, Store& store, const std::string& id, uint32_t count, int sync_messages,
                         const fs::path& dir) {
  seed_inbox(dir / "seed", sync_messages);
  DovecotPeer peer(dir, dir / "seed");
  if (!peer.ok()) die("dovecot");
  struct Long {
    const char* label;
    std::function<std::pair<std::string, app::Json>()> call;
  };
  const uint32_t grown = count / 2 + kPage;
  const auto search = [](const char* word) {
    return std::pair<std::string, app::Json>{"hladaj_filtrom",
                                             app::Json{{"filter", app::Json{{"slova", app::Json::array({word})}}}}};
  };
  const std::vector<Long> kinds = {
      {"a list (cached_headers)",
       [&] {
         return std::pair<std::string, app::Json>{
             "cached_headers", app::Json{{"accountId", id}, {"folder", kMillionFolder}, {"limit", grown}}};
       }},
      {"a first sync (sync_folder)",
       [&] {
         AccountInput in = peer_account(peer.env);
         auto a = account_insert(store, in);
         if (!a) die("sync account");
         return std::pair<std::string, app::Json>{
             "sync_folder", app::Json{{"accountId", a->id}, {"folder", "INBOX"}, {"limit", sync_messages}}};
       }},
      {"a search (\"potvrdenie\")", [&] { return search("potvrdenie"); }},
      {"a search (\"xylofón\", none)", [&] { return search("xylofón"); }},
      {"a search (\"obje\", a prefix)", [&] { return search("obje"); }},
  };
  std::printf("  part 8: the long call sent, then get_profile every %lld ms until it answers (sync: %d messages)\n",
              static_cast<long long>(kGap.count()), sync_messages);
  for (const Long& k : kinds) {
    Beside b, quiet;
    for (int round = 0; round < 3; ++round) {
      {
        WaitWatch watch(store, quiet);
        for (int i = 0; i < 7; ++i) {
          quiet.trivial.push_back(one_trivial(app));
          idle_for(kGap, std::nullopt);
        }
      }
      auto [name, args] = k.call();
      trivial_beside(app, store, name, std::move(args), b);
    }
    print_beside(k.label, b, quiet);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto count = static_cast<uint32_t>(argc > 1 ? std::atol(argv[1]) : 1'000'000);
  const int sync_messages = argc > 2 ? std::atoi(argv[2]) : 20'000;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  vault_use_backend(std::make_shared<MemoryCredentials>());
  std::printf("a list page at %u cached headers in one folder, beside the plain statement of the same run\n", count);
  std::printf("load average: %s\n", load_average().c_str());
  std::string id;
  const fs::path kept = million_cache(count, id);
  // A copy of its own: the store's migrations and its index filler would change the kept one.
  const fs::path dir = fs::temp_directory_path() / ("tarvion-page-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto t = Clock::now();
  fs::copy_file(kept, dir / "tarvion.sqlite");
  std::printf("copied in %.1f s\n", ms_since(t) / 1000);
  {
    // The copy made an older cache: rows indexed by thread on the table itself, no thread
    // entries, as a build before them left it. Its opening is timed: the entries are the
    // filler's work, not the schema step's.
    auto older = db::Connection::open((dir / "tarvion.sqlite").string());
    if (!older || !older->exec_batch("DROP TRIGGER message_threads_ai; DROP TRIGGER message_threads_ad; DROP TRIGGER "
                                     "message_threads_au; DROP TABLE message_threads; DROP TABLE "
                                     "message_threads_filled; CREATE INDEX idx_messages_thread ON "
                                     "messages(account_id, folder, thread_id, date, uid)"))
      die("older cache");
  }
  {
    t = Clock::now();
    auto opened = open_store(dir / "tarvion.sqlite");
    if (!opened) die("store");
    std::printf("the older cache opened in %.0f ms\n", ms_since(t));
    Store store = *opened;
    auto no_filler = store.hold_filler();  // the index filler would index the million meanwhile
    {
      // What a start with a body retention set costs before the window's first answers, with
      // no cached body to prune (the million's bodies were never opened).
      auto t0 = Clock::now();
      prune_bodies(store, 30);
      std::printf("a start's prune of cached bodies (retention 30 days, none to prune): %.1f ms\n", ms_since(t0));
    }
    auto plain = db::Connection::open_read_only((dir / "tarvion.sqlite").string());
    if (!plain) die("plain connection");
    for (Towards towards : {Towards::older, Towards::newer})
      for (bool after : {false, true}) print_plan(*plain, after, towards);
    auto* app = new app::App(shell::build_app_config());  // kept, as the program keeps its own
    app->manage(app::AppState{store});
    app::register_all_commands(app->commands);
    const MailboxOps ops = app::real_mailbox_ops();

    // The cursor after `shown` rows of the list: its last row (the list is by UID here).
    const auto after_rows = [&](uint32_t shown) -> std::optional<ListCursor> {
      if (shown == 0) return std::nullopt;
      const uint32_t uid = count - shown + 1;
      return ListCursor{million_date(uid, count), uid};
    };
    struct Place {
      const char* name;
      uint32_t shown;
    };
    const Place places[] = {{"top", 0}, {"middle", count / 2}, {"end", count - 2 * kOlderBatch}};
    for (const Place& p : places) {
      const auto after = after_rows(p.shown);
      std::vector<double> floors, pages, commands, presses;
      for (int i = 0; i < kRuns; ++i) {
        floors.push_back(floor_ms(*plain, id, {Towards::older, after}, kPage));
        auto t0 = Clock::now();
        auto rows = folder_messages(store, id, kMillionFolder, kPage, after);
        pages.push_back(ms_since(t0));
        if (!rows || rows->size() != kPage) die("page");
        if (after && rows->front().uid != after->uid - 1) die("the page does not follow its cursor");
        commands.push_back(dispatch_ms(*app, id, {Towards::older, after}));
        t0 = Clock::now();
        auto older = load_older_messages(store, ops, id, kMillionFolder, kOlderBatch, after);
        presses.push_back(ms_since(t0));
        if (!older || older->size() != kOlderBatch) die("press");
      }
      std::printf(
          "  %-6s (after %u rows), median of %d: page %.2f ms, cached_headers %.2f ms, load_older (200) "
          "%.2f ms (goal 20 ms); floor, the plain statement %.2f ms (the page %.2fx of it)\n",
          p.name, p.shown, kRuns, median(pages), median(commands), median(presses), median(floors),
          median(pages) / median(floors));
    }
    std::vector<double> whole;
    for (int i = 0; i < 3; ++i) {
      auto t0 = Clock::now();
      auto rows = folder_messages(store, id, kMillionFolder, count / 2 + kPage);
      whole.push_back(ms_since(t0));
      if (!rows) die("grown page");
    }
    std::printf("  before: the page grown from the top to the middle (%u rows), median of 3: %.0f ms\n",
                count / 2 + kPage, median(whole));
    std::vector<double> alone, beside, lists;
    for (int i = 0; i < kRuns; ++i) alone.push_back(trivial_ms(*app, id, 0, nullptr));
    for (int i = 0; i < 5; ++i) {
      double list = 0;
      beside.push_back(trivial_ms(*app, id, count / 2 + kPage, &list));
      lists.push_back(list);
    }
    std::printf(
        "  get_profile while that list runs through cached_headers (%.0f ms), median of 5: %.2f ms (goal 5 "
        "ms); floor, get_profile alone, median of %d: %.2f ms\n",
        median(lists), median(beside), kRuns, median(alone));
    // Part 7, after the parts above so that they run as they did before it: the pages a list
    // holding only rows near the screen asks for, with and without each row's thread facts:
    // the newest page, the page below a row at the middle, the page above its first row (near
    // the top, at the middle, at the end) and the folder's oldest page, each beside its own
    // plain statement; and the count it sizes the rows it does not hold by.
    struct Form {
      const char* name;
      Towards towards;
      std::optional<uint32_t> first;  // the list's row next to which the page lies; none: an end
    };
    const Form forms[] = {{"newest", Towards::older, std::nullopt}, {"below", Towards::older, count / 2},
                          {"top", Towards::newer, kPage},           {"middle", Towards::newer, count / 2},
                          {"end", Towards::newer, count - kPage},   {"oldest", Towards::newer, std::nullopt}};
    // The thread facts wherever the filler of the thread entries stands: the million as an
    // older cache leaves them (none filled), all of them filled, and a sync's 100,000 new rows
    // in another folder not filled yet (the one scan of the rows the entries lack covers those
    // of every folder); each fill timed on its own.
    const auto pages_at = [&](const char* stage) {
      std::printf("  thread entries: %s\n", stage);
      // The first page with threads of a stage on its own: what it alone pays (the notes of the
      // rows read as the store opened, sorted for their first reader) the medians leave out.
      double first_threaded = -1;
      for (const Form& u : forms) {
        const bool up = u.towards == Towards::newer;
        ListPage<ListCursor> page{u.towards, std::nullopt};
        if (u.first) page.from = ListCursor{million_date(count - *u.first, count), count - *u.first};
        // The row the page starts from, next to its cursor or at its end of the folder.
        const uint32_t meets = page.from ? (up ? page.from->uid + 1 : page.from->uid - 1) : (up ? 1 : count);
        std::vector<double> floors, pages, commands, threaded, threaded_commands, synced;
        for (int i = 0; i < kRuns; ++i) {
          floors.push_back(floor_ms(*plain, id, page, kPage));
          auto t0 = Clock::now();
          auto rows = folder_page(store, id, kMillionFolder, kPage, page);
          pages.push_back(ms_since(t0));
          if (!rows || rows->size() != kPage) die("page");
          if ((up ? rows->back() : rows->front()).uid != meets) die("the page does not meet its row");
          commands.push_back(dispatch_ms(*app, id, page));
          t0 = Clock::now();
          auto with = folder_page_threads(store, id, kMillionFolder, kPage, page);
          threaded.push_back(ms_since(t0));
          if (first_threaded < 0) first_threaded = threaded.back();
          if (!with || with->size() != kPage || (up ? with->back() : with->front()).m.uid != meets)
            die("page with threads");
          threaded_commands.push_back(dispatch_ms(*app, id, page, true));
          // What a sync asked with threads adds to its answer: the facts of the rows it read.
          t0 = Clock::now();
          auto facts = folder_rows_threads(store, id, kMillionFolder, *rows);
          synced.push_back(ms_since(t0));
          if (!facts || facts->size() != kPage) die("a sync's rows with threads");
        }
        const std::string where = u.first ? (up ? "above row " : "below row ") + std::to_string(*u.first)
                                          : (up ? "the oldest rows" : "the newest rows");
        std::printf(
            "    %-6s (%s), median of %d: page %.2f ms, cached_headers %.2f ms (goal %s); with threads: page %.2f ms, "
            "cached_headers %.2f ms; floor, the plain statement %.2f ms (the page %.2fx of it, with threads %.2fx)\n",
            u.name, where.c_str(), kRuns, median(pages), median(commands), u.first || !up ? "20 ms" : "50 ms",
            median(threaded), median(threaded_commands), median(floors), median(pages) / median(floors),
            median(threaded) / median(floors));
        std::printf("      a sync's answer of these rows with threads: their facts %.2f ms\n", median(synced));
      }
      std::printf("    the stage's first page with threads: %.2f ms (goal 20 ms)\n", first_threaded);
    };
    const auto fill = [&](const char* what) {
      auto t0 = Clock::now();
      std::vector<double> batches;
      BatchPace pace = thread_rows_fill_pace();  // as the store's filler paces its batches
      for (;;) {
        auto t1 = Clock::now();
        auto done = thread_rows_fill_step(store, &pace);
        if (!done) die("thread entries");
        if (*done) break;
        batches.push_back(ms_since(t1));
      }
      std::printf(
          "  thread entries of %s filled in %.0f ms (%zu batches under the store's lock, median %.0f ms, the longest "
          "%.0f ms; the filler's own time)\n",
          what, ms_since(t0), batches.size(), median(batches), *std::max_element(batches.begin(), batches.end()));
    };
    pages_at("none filled (an older cache as opened)");
    fill("the million rows");
    pages_at("all filled");
    {
      // New mail as a first sync writes it: batches of 300, thread ids random to look at.
      std::vector<MessageSummary> batch;
      auto t0 = Clock::now();
      for (uint32_t uid = 1; uid <= 100'000; ++uid) {
        MessageSummary m;
        m.uid = uid;
        m.subject = "Nová správa " + std::to_string(uid);
        m.date = million_date(count, count);
        m.thread_id = "<" + scrambled(uid / 2) + "@example.test>";
        m.message_id = "<" + scrambled(uid + 7'000'000) + "@example.test>";
        batch.push_back(std::move(m));
        if (batch.size() == 300 || uid == 100'000) {
          if (!upsert_headers(store, id, "Nové", batch)) die("new rows");
          batch.clear();
        }
      }
      std::printf("  a sync's 100,000 new rows in another folder written in %.0f ms\n", ms_since(t0));
    }
    pages_at("a sync's 100,000 rows not filled yet");
    fill("the sync's 100,000 rows");
    pages_at("all filled again");
    {
      std::vector<double> counts, commands, floors;
      const std::string expected = "{\"ok\":{\"count\":" + std::to_string(count) + "}";
      for (int i = 0; i < kRuns; ++i) {
        floors.push_back(floor_ms(*plain, id, {Towards::older, after_rows(count / 2)}, kPage));
        auto t0 = Clock::now();
        auto n = folder_message_count(store, id, kMillionFolder);
        counts.push_back(ms_since(t0));
        if (!n || *n != count) die("count");
        commands.push_back(
            command_ms(*app, "cached_count", app::Json{{"accountId", id}, {"folder", kMillionFolder}}, expected));
      }
      std::printf(
          "  count, median of %d: folder_message_count %.2f ms, cached_count %.2f ms (goal 20 ms); floor, a page's "
          "plain statement at the middle %.2f ms\n",
          kRuns, median(counts), median(commands), median(floors));
    }
    trivial_beside_each(*app, store, id, count, sync_messages, dir);
    {
      // Last, since they take the million away: half of it gone from the server as another
      // client deleted it (drop_unlisted, a sync's step), then the folder emptied on the
      // server (delete_folder_local, empty_folder's step after the server's); each while
      // another folder's row is marked read every 20 ms as an opening marks it: how long that
      // write waited at the longest.
      const auto beside_marks = [&](const char* what, const std::function<bool()>& write) {
        std::atomic<bool> done{false};
        std::vector<double> waits;
        std::thread marks([&] {
          while (!done.load()) {
            auto t0 = Clock::now();
            if (!set_seen_local(store, id, "Nové", 7, waits.size() % 2 == 0)) die("seen mark");
            waits.push_back(ms_since(t0));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        });
        auto t0 = Clock::now();
        if (!write()) die(what);
        const double took = ms_since(t0);
        done = true;
        marks.join();
        std::printf(
            "  %s in %.0f ms; a seen mark of another folder meanwhile, %zu of them: median %.2f ms, the longest %.0f "
            "ms\n",
            what, took, waits.size(), median(waits), *std::max_element(waits.begin(), waits.end()));
      };
      std::vector<uint32_t> listed;
      for (uint32_t uid = 2; uid <= count; uid += 2) listed.push_back(uid);
      beside_marks("half the folder's rows gone from the server, dropped (drop_unlisted)",
                   [&] { return bool(drop_unlisted(store, id, kMillionFolder, listed, 0)); });
      auto half = folder_message_count(store, id, kMillionFolder);
      if (!half || *half != listed.size()) die("rows left after the drop");
      beside_marks("the rest emptied from the cache (delete_folder_local)",
                   [&] { return bool(delete_folder_local(store, id, kMillionFolder)); });
      auto left = folder_message_count(store, id, kMillionFolder);
      if (!left || *left != 0) die("rows left in the emptied folder");
    }
  }
  fs::remove_all(dir);
  return 0;
}
