// First sync of a large inbox: a Dovecot INBOX of 100,000 messages, the newest 1,500
// headers into an empty cache, through the program's own road: the command sync_folder
// called through the dispatch (blocking pool, answer back on the main thread, answer text)
// with the spam pass and the mail rules of its profile. Beside it, in the same run, the
// floor: LOGIN, SELECT, FETCH of the same headers and LOGOUT sent raw over one TLS
// connection, each reply read to its end and not parsed.
//
// Each cold run (five unless RUNS says otherwise) gets a new store (nothing cached,
// nothing indexed; its cached page asked for first, as the front end does when it opens
// the folder) and a floor taken right before and right after it. Printed:
// the median command time and the median floor with their spread, their ratio, each run's
// ratio to its two floors, and where the time goes: the same steps as sync_folder taken one
// at a time on another new store (connect and login, SELECT, FETCH with the records read
// and handed in batches to the header writer as they arrive, sort, LOGOUT, store (known
// UIDs, the writer's last rows, UIDVALIDITY, reconcile), spam pass and rules, answer (the
// page made from the fetched rows, beside it read back as it was before, and written as
// JSON text)); then the dispatch alone around the same answer (pool, hand-off to the main thread, answer text); then the search
// index of the new rows, which the store's filler builds after the answer. Then the warm
// sync (the same headers cached already) through the dispatch.
//
//   cmake --build build --target imap_sync_bench
//   taskset -c 4-7 build/bench/imap_sync_bench [MESSAGES [RUNS [ROUND_TRIP_MS [LIMIT]]]]
//
// LIMIT 100000 with the default MESSAGES: the first sync of every header of the folder,
// beside the raw FETCH of all of them.
//
// Needs what the Dovecot peer needs (root, dovecot-imapd). The seed is mail as it arrives
// (inbox_seed.hpp): the newest headers are of the last days and one in seven is unread,
// so the spam pass scores its 40 candidates as it does for a user; its rules and the mail
// rules run over every new row. The logins each cold sync cost are read from Dovecot's
// log. With ROUND_TRIP_MS every connection, the floor's too, goes through a relay that
// holds each chunk half of it each way (delay_proxy.hpp).
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app.hpp"
#include "bench_util.hpp"
#include "delay_proxy.hpp"
#include "inbox_seed.hpp"
#include "commands/commands.hpp"
#include "mail/folder_sync.hpp"
#include "mail/folder_sync_page.hpp"
#include "mail/header_writer.hpp"
#include "dispatch.hpp"
#include "written_rows.hpp"
#include "index_fill.hpp"
#include "guard/spam_pass.hpp"
#include "store/thread_rows.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_client_sync.hpp"
#include "mail/inbox_sync_lock.hpp"
#include "mail/session_lease.hpp"
#include "mail/imap_mail_server.hpp"
#include "profile/profile_store.hpp"
#include "raw_imap.hpp"
#include "shell/config.hpp"
#include "store/accounts.hpp"
#include "store/message_summary.hpp"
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

// The headers asked for: the newest 1,500 unless LIMIT says otherwise (the whole folder
// when it is at least MESSAGES).
uint32_t g_limit = 1500;
constexpr int kRuns = 5;


struct Split {
  double connect = 0, select = 0, fetch = 0, parse = 0, logout = 0, store = 0, spam = 0, answer = 0;
  double reading = 0;  // the part of `fetch` spent reading records, while the rest arrived
  double batches = 0;  // the part of `fetch` spent handing them to the header writer meanwhile
  // The parts of `store`; upsert: the wait for the header writer after the FETCH.
  double validity = 0, known = 0, upsert = 0, reconcile = 0;
  double rows = 0;       // the part of `answer` making the page (from the fetched rows, UIDs checked)
  double read_back = 0;  // the same page read back from the store instead (not in the sum)
  double total() const { return connect + select + fetch + parse + logout + store + spam + answer; }
};

// The floor: the same road written by hand over one TLS connection (raw_imap.hpp).
Split raw_sync(const Account& a, const std::string& user, const std::string& password, const std::string& fetch,
               const TlsConfig& config) {
  Split s;
  RawImap raw(a.imap_host, a.imap_port, config);
  s.connect = raw.connect_ms + raw.tls_ms + raw.command("r1", "LOGIN \"" + user + "\" \"" + password + "\"");
  s.select = raw.command("r2", "SELECT INBOX");
  s.fetch = raw.command("r3", fetch);
  s.logout = raw.command("r4", "LOGOUT");
  return s;
}

// A new, empty store with the account and a profile whose spam rules and mail rule are
// checked against every new message but match none of them (so every run finds the same
// server): the work of the passes, without moves that would change the next run.
struct Fresh {
  Store store;
  std::string account_id;
};
Fresh fresh_store(const fs::path& file, const std::map<std::string, std::string>& env) {
  // The vault holds every password in one entry of bounded size: each store's account gets
  // a vault of its own, or a dozen runs would fill it.
  vault_use_backend(std::make_shared<MemoryCredentials>());
  auto store = open_store(file);
  if (!store) std::fprintf(stderr, "store\n"), std::exit(1);
  auto a = account_insert(*store, peer_account(env));
  if (!a) std::fprintf(stderr, "account\n"), std::exit(1);
  auto p = load_profile(*store);
  if (!p) std::fprintf(stderr, "profile\n"), std::exit(1);
  p->sync.days = 0;
  p->spam.skore = true;
  p->spam.pravidla = {{"s1", "blok", "@spam.invalid", "", ""},
                      {"s2", "povol", "sef@example.test", "", ""},
                      {"s3", "slovo", "výhra v lotérii", "", ""}};
  p->rules = {{"r1", "Newsletter", true, "subject", "newsletter týždňa", "mark_read"}};
  if (!save_profile(*store, *p)) std::fprintf(stderr, "profile\n"), std::exit(1);
  return {*store, a->id};
}

// One call through the dispatch, as the front end makes it, waited for on the main loop.
// The time ends when the responder has written the answer text as the transports write it
// (and handed it on): what the main loop frees after that is not the user's wait. No copy
// of the answer is kept. Answers the milliseconds.
// `passed`, when given, receives the milliseconds until the new-mail pass that follows the
// answer has ended too (it holds the account's sync turn until then).
double dispatch_sync(app::App& app, const std::string& account_id, double* passed = nullptr) {
  app::Json args = {{"accountId", account_id}, {"folder", "INBOX"}, {"limit", g_limit}};
  std::optional<std::string> text, error;
  double ms = 0;
  auto t = Clock::now();
  app::dispatch(app, app::Call{"sync_folder", std::move(args), nullptr, [&](const app::Answer& a) {
                                 if (!a) error = a.error().text;
                                 text = app::answer_text(a);
                                 ms = ms_since(t);
                               }});
  while (!text) g_main_context_iteration(nullptr, TRUE);
  if (error) std::fprintf(stderr, "sync_folder: %s\n", error->c_str()), std::exit(1);
  // The next run, its floors and the login count wait for the pass. It starts once the
  // answer has been let go, work posted back to the main loop: the loop turns meanwhile (held
  // still here, the pass never began and the wait ran out).
  const auto until = Clock::now() + std::chrono::minutes(2);
  while (!lock_inbox_sync(account_id, std::chrono::milliseconds(5))) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (Clock::now() > until) std::fprintf(stderr, "the pass did not end\n"), std::exit(1);
  }
  if (passed) *passed = ms_since(t);
  return ms;
}

// What the front end asks before it syncs a folder it opens: the cached page (empty here),
// shown while the sync runs. Not timed; the store's connections have then read their schema,
// as they have by the time a user opens a folder.
void dispatch_cached(app::App& app, const std::string& account_id) {
  app::Json args = {{"accountId", account_id}, {"folder", "INBOX"}, {"limit", g_limit}};
  std::optional<std::string> text;
  app::dispatch(app, app::Call{"cached_headers", std::move(args), nullptr,
                               [&](const app::Answer& a) { text = app::answer_text(a); }});
  while (!text) g_main_context_iteration(nullptr, TRUE);
}

// Until the search index holds every cached row (the filler's work, hurried along).
double index_time(const Store& store) { return bench::index_all(store); }

// Until the thread entries hold every cached row (the background filler's work after the
// answer, not hurried): the milliseconds from the call, read on a short read's connection.
double threads_filled(const Store& store, Clock::time_point since) {
  for (;;) {
    {
      auto r = store.read();
      auto upto = thread_rows_filled_upto(r.conn());
      auto st = r->prepare("SELECT COALESCE(MAX(rowid), 0) FROM messages");
      if (!upto || !st || !st->step()) std::fprintf(stderr, "thread entries\n"), std::exit(1);
      if (*upto >= st->int64(0)) return ms_since(since);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// What the dispatch adds around a command's work, alone: an asynchronous command that
// only writes `rows` as the answer (as sync_folder's last step does) through the dispatch,
// the blocking pool, the hand-off to the main thread and the answer text. Answers the
// milliseconds.
double dispatch_handoff(app::App& app, const std::vector<MessageSummary>& rows) {
  if (!app.commands.find("bench_rows")) {
    app.commands.add("bench_rows", app::Run::Async,
                     [rows](app::Invocation&) -> app::Answer { return app::written_message_list(rows); });
  }
  std::optional<std::string> text;
  double ms = 0;
  auto t = Clock::now();
  app::dispatch(app, app::Call{"bench_rows", app::Json::object(), nullptr, [&](const app::Answer& a) {
                                 text = app::answer_text(a);
                                 ms = ms_since(t);
                               }});
  while (!text) g_main_context_iteration(nullptr, TRUE);
  return ms;
}

// sync_folder's steps one at a time, through the functions it is made of.
Split road_sync(const Store& store, const std::string& account_id, bool read_back_first) {
  Split s;
  auto t = Clock::now();
  auto account = account_get(store, account_id);
  if (!account || !*account) std::fprintf(stderr, "no account\n"), std::exit(1);
  auto profile = load_profile(store);
  auto session = imap_connect(**account);
  if (!session) std::fprintf(stderr, "connect: %s\n", core_error_display(session.error()).c_str()), std::exit(1);
  s.connect = ms_since(t);
  t = Clock::now();
  auto box = imap::imap_select(*session, "INBOX");
  if (!box) std::fprintf(stderr, "select\n"), std::exit(1);
  s.select = ms_since(t);
  // What the cache held before, as sync_folder reads it before it asks the server.
  t = Clock::now();
  auto known = collect_uid_set(store, account_id);
  s.known = ms_since(t);
  // As session_resync_headers reads them into an empty cache: each record into its
  // summary as it arrives, and each batch of them handed to the header writer, which
  // stores them while the rest arrives.
  t = Clock::now();
  std::vector<MessageSummary> headers;
  SenderMemo senders;
  double reading = 0, batches = 0;
  size_t stored = 0;
  HeaderWriter writer(store, account_id, "INBOX");
  const FreshRowsSink& sink = writer.sink();
  auto store_batch = [&] {
    if (!sink.store(std::span<const MessageSummary>(headers).subspan(stored)))
      std::fprintf(stderr, "upsert\n"), std::exit(1);
    stored = headers.size();
  };
  auto got = imap::session_fetch_each(*session, newest_sequence_set(box->exists, g_limit), kHeaderFetchItems,
                                      [&](imap::FetchRecord& r) {
                                        auto at = Clock::now();
                                        if (r.uid) {
                                          headers.push_back(summary_from_fetch(r, account_id, "INBOX", senders));
                                          headers.back().uid_validity = box->uid_validity.value_or(0);
                                        }
                                        reading += ms_since(at);
                                        if (headers.size() - stored < sink.batch) return;
                                        at = Clock::now();
                                        store_batch();
                                        batches += ms_since(at);
                                      });
  if (!got) std::fprintf(stderr, "fetch\n"), std::exit(1);
  s.fetch = ms_since(t);
  s.reading = reading;
  s.batches = batches;
  t = Clock::now();
  if (stored < headers.size()) store_batch();
  if (!writer.finish()) std::fprintf(stderr, "upsert\n"), std::exit(1);
  s.upsert = ms_since(t);
  const double last_batch = s.upsert;
  t = Clock::now();
  sort_headers(headers);
  s.parse = ms_since(t);
  // As sync_folder_first does it: the page of a folder the cache held none of, the fetched
  // rows as they are when they are it, else made from them (timed with the answer).
  t = Clock::now();
  const bool as_fetched = fetched_as_page(account_id, "INBOX", headers, g_limit);
  std::optional<std::vector<MessageSummary>> made;
  if (!as_fetched) made = page_of_fetched(account_id, "INBOX", headers, g_limit);
  const double making = ms_since(t);
  t = Clock::now();
  auto part = Clock::now();
  (void)keep_uid_validity(store, account_id, "INBOX", headers.front().uid_validity);
  s.validity = ms_since(part);
  part = Clock::now();
  std::vector<uint32_t> uids;
  for (const auto& h : headers) uids.push_back(h.uid);
  (void)reconcile_folder(store, account_id, "INBOX", uids, headers.size() < g_limit);
  s.reconcile = ms_since(part);
  s.store = ms_since(t) + s.known + last_batch;
  // As the INBOX sync does it: the pass over the same session, then its LOGOUT.
  t = Clock::now();
  ImapMailServer server;
  std::optional<HeldLease> same;
  SessionKnows knows{"INBOX", "INBOX", {}, {}};
  for (const auto& h : headers) knows.sizes.emplace(h.uid, h.size);
  same.emplace(server.hold(SessionLease(std::move(*session), account_id, std::move(knows))));
  filter_new_mail(store, **account, headers, *known, server);
  s.spam = ms_since(t);
  t = Clock::now();
  same.reset();
  s.logout = ms_since(t);
  // The page read back from the store, as every sync's answer was before, beside the page
  // made: whichever comes first meets the store as the answer does (alternate runs).
  auto read_back = [&] {
    auto at = Clock::now();
    (void)folder_messages(store, account_id, "INBOX", g_limit);
    s.read_back = ms_since(at);
  };
  if (read_back_first) read_back();
  t = Clock::now();
  auto answerable = stored_as(store, account_id, "INBOX", g_limit, headers);
  std::optional<std::vector<MessageSummary>> read;
  if (!as_fetched || !answerable || !*answerable) {
    auto page = synced_page(store, account_id, "INBOX", g_limit, std::move(made));
    if (!page) std::fprintf(stderr, "page\n"), std::exit(1);
    read = std::move(*page);
  }
  s.rows = ms_since(t);
  std::string text = app::answer_text(app::written_message_list(read ? std::span<const MessageSummary>(*read)
                                                                     : std::span<const MessageSummary>(headers)));
  s.answer = ms_since(t) + making;
  s.rows += making;
  if (!read_back_first) read_back();
  return s;
}

// What the figure means, printed first so that a reader of the output need not open this file.
void explain(int count, int runs) {
  std::printf(
      "What this measures: the first sync of a folder as the user meets it, sync_folder for the newest %u\n"
      "headers of a %d-message Dovecot INBOX into a new, empty store, called through the command\n"
      "dispatch (connect, TLS, login, SELECT, FETCH, store, the answer as JSON text; the spam pass and\n"
      "the rules follow the answer on the same session, then its LOGOUT). The floor is the same IMAP\n"
      "conversation written by hand over one TLS connection,\n"
      "every reply read to its end and nothing parsed or stored: what Dovecot, TLS and the network cost.\n"
      "Each of %d program runs has a floor right before and right after it, so that both meet the same\n"
      "load; the figure is the median program time over the median floor, with each run's ratio to\n"
      "its two floors and the spread (min-max) beside it. The server is Dovecot on this machine:\n"
      "pin the bench and report the load (taskset -c CORES; Dovecot inherits the cores).\n\n",
      g_limit, count, runs);
}

// "min-max" of the values, each followed by `unit`.
std::string spread(const std::vector<double>& v, const char* unit = " ms") {
  if (v.empty()) return "none";
  char buf[64];
  auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  std::snprintf(buf, sizeof buf, unit[0] == 'x' ? "%.2f%s-%.2f%s" : "%.1f%s-%.1f%s", *lo, unit, *hi, unit);
  return buf;
}

Split middle(std::vector<Split> v) {
  std::sort(v.begin(), v.end(), [](const Split& x, const Split& y) { return x.total() < y.total(); });
  return v[v.size() / 2];
}

void print_split(const Split& road, const Split& floor) {
  std::printf("  %-34s %9s %9s\n", "step (run with the median sum)", "road ms", "floor ms");
  const std::pair<const char*, double Split::*> rows[] = {
      {"connect+TLS+login", &Split::connect}, {"SELECT", &Split::select},
      {"FETCH (on the wire, records read)", &Split::fetch}, {"sort of the summaries", &Split::parse},
      {"LOGOUT (after the pass)", &Split::logout},             {"store (validity, known, upsert, reconcile)", &Split::store},
      {"answer (rows, JSON text)", &Split::answer}, {"spam pass and rules (after it, same session)", &Split::spam}};
  for (const auto& [name, field] : rows) std::printf("  %-34s %9.1f %9.1f\n", name, road.*field, floor.*field);
  std::printf("  %-34s %9.1f %9.1f\n", "sum", road.total(), floor.total());
  std::printf("  %-34s %9.1f %9.1f\n", "sum up to the answer", road.total() - road.spam - road.logout, floor.total());
  std::printf(
      "  (of the FETCH, %.1f ms went into reading the records and %.1f ms into handing them to the"
      " header writer while the rest arrived)\n",
      road.reading, road.batches);
  std::printf(
      "  (of the store, validity %.1f, known UIDs %.1f, the header writer's last rows %.1f, reconcile %.1f ms;"
      " of the answer, %.1f ms making the page)\n",
      road.validity, road.known, road.upsert, road.reconcile, road.rows);
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 100'000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : kRuns;
  const int round_trip = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
  if (argc > 4) g_limit = static_cast<uint32_t>(std::max(1, std::atoi(argv[4])));
  fs::path dir = fs::temp_directory_path() / ("tarvion-imap-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  explain(count, runs);
  auto t = Clock::now();
  seed_inbox(dir / "seed", count);
  std::optional<DovecotPeer> peer;
  peer.emplace(dir, dir / "seed");
  if (!peer->ok()) return 1;
  std::printf("seeded %d messages in %.1f s\n", count, ms_since(t) / 1000);
  auto env = peer->env;
  std::optional<DelayProxy> relay;
  if (round_trip > 0) {
    relay.emplace(static_cast<uint16_t>(std::stoi(env.at("IMAPS_PORT"))), std::chrono::milliseconds(round_trip / 2));
    env["IMAPS_PORT"] = std::to_string(relay->port());
    std::printf("every connection through a relay of %d ms round trip\n", round_trip);
  }
  vault_use_backend(std::make_shared<MemoryCredentials>());
  Account a;
  a.id = "bench-floor";
  a.imap_host = "127.0.0.1";
  a.imap_port = static_cast<uint16_t>(std::stoi(env.at("IMAPS_PORT")));
  a.username = env.at("USER");
  (void)vault_set(a.id, env.at("PASSWORD"));

  auto raw_config = build_tls_config(TlsConfigKind::Imap);
  if (!raw_config) return std::fprintf(stderr, "TLS configuration\n"), 1;
  const uint32_t first = count > static_cast<int>(g_limit) ? count - g_limit + 1 : 1;
  const std::string fetch =
      "FETCH " + std::to_string(first) + ":" + std::to_string(count) + " " + std::string(kHeaderFetchItems);
  // Dovecot builds its index on the first SELECT and its cache of these header fields on
  // the first FETCH of them; neither is ours to measure.
  t = Clock::now();
  (void)raw_sync(a, env.at("USER"), env.at("PASSWORD"), fetch, *raw_config);
  std::printf("first SELECT and FETCH (Dovecot indexing) %.1f s\n", ms_since(t) / 1000);

  const std::string load_before = load_average();
  std::vector<Split> floor, road;
  std::vector<double> cold, warm, index, ratios, handoff, logins, passed, made_cold, read_back_cold, threads;
  size_t rows = 0;
  for (int i = 0; i < runs; ++i) {
    // The program's road: an application with a new store, its commands and its dispatch.
    // (The application keeps its state for the life of the process, as the program does.)
    Fresh f = fresh_store(dir / ("cmd-" + std::to_string(i)) / "tarvion.sqlite", env);
    auto* app = new app::App(shell::build_app_config());
    app->manage(app::AppState{f.store});
    app::register_all_commands(app->commands);
    // A floor right before and right after the program's run, so that the run and its
    // floors meet the same load; the run's own ratio is against the mean of the two.
    dispatch_cached(*app, f.account_id);
    floor.push_back(raw_sync(a, env.at("USER"), env.at("PASSWORD"), fetch, *raw_config));
    const size_t logins_before = dovecot_logins(env);
    double pass_end = 0;
    const auto called = Clock::now();
    cold.push_back(dispatch_sync(*app, f.account_id, &pass_end));
    passed.push_back(pass_end);
    logins.push_back(static_cast<double>(dovecot_logins(env) - logins_before));
    floor.push_back(raw_sync(a, env.at("USER"), env.at("PASSWORD"), fetch, *raw_config));
    ratios.push_back(cold.back() / ((floor.end()[-2].total() + floor.back().total()) / 2));
    threads.push_back(threads_filled(f.store, called));
    index.push_back(index_time(f.store));
    if (auto answered = folder_messages(f.store, f.account_id, "INBOX", g_limit)) {
      rows = answered->size();  // what the answer held: its text is written, not a document
      handoff.push_back(dispatch_handoff(*app, *answered));
    }
    warm.push_back(dispatch_sync(*app, f.account_id));
    Fresh g = fresh_store(dir / ("road-" + std::to_string(i)) / "tarvion.sqlite", env);
    road.push_back(road_sync(g.store, g.account_id, i % 2 == 1));
    (i % 2 == 1 ? read_back_cold : made_cold).push_back(i % 2 == 1 ? road.back().read_back : road.back().rows);
  }
  std::vector<double> floors;
  for (const Split& s : floor) floors.push_back(s.total());
  const Split fl = middle(floor);
  const double c = median(cold), w = median(warm);
  std::printf("first sync of the newest %u of %d headers, %d cold runs, %zu rows answered\n", g_limit, count, runs,
              rows);
  std::printf("  load average before: %s, after: %s\n", load_before.c_str(), load_average().c_str());
  std::printf("  floor, raw connect-TLS-LOGIN-SELECT-FETCH-LOGOUT, median: %.1f ms (%s)\n", fl.total(),
              spread(floors).c_str());
  std::printf("  sync_folder through the dispatch, cold, median: %.1f ms (%s)\n", c, spread(cold).c_str());
  std::printf("  figure: median over median floor = %.2fx (goal 1.3x)\n", c / fl.total());
  std::printf("    each run against its two floors:");
  for (double r : ratios) std::printf(" %.2fx", r);
  std::printf("; median %.2fx (%s)\n", median(ratios), spread(ratios, "x").c_str());
  std::printf("  the new-mail pass after the answer ended, median: %.1f ms after the call (%s)\n", median(passed),
              spread(passed).c_str());
  std::printf("  the same, warm (headers cached), median: %.1f ms = %.2fx the floor\n", w, w / fl.total());
  std::printf("  logins per cold sync (Dovecot's log), median: %.0f (%.0f-%.0f); the floor logs in once\n",
              median(logins), *std::min_element(logins.begin(), logins.end()),
              *std::max_element(logins.begin(), logins.end()));
  print_split(middle(road), fl);
  std::printf(
      "  the answer's page, each first after the store (alternate runs), median: made from the fetched rows"
      " %.1f ms (%s); read back as before %.1f ms (%s)\n",
      median(made_cold), spread(made_cold).c_str(), read_back_cold.empty() ? 0.0 : median(read_back_cold),
      spread(read_back_cold).c_str());
  std::printf("  the dispatch alone (pool, the %zu rows written as the answer, main thread, answer text), median: "
              "%.1f ms\n",
              rows, median(handoff));
  std::printf(
      "  thread entries of the new rows all filled by the background filler, median: %.1f ms after the call "
      "(%s)\n",
      median(threads), spread(threads).c_str());
  std::printf("  search index of the %zu new rows, after the answer (the filler's work), median: %.1f ms\n", rows,
              median(index));
  relay.reset();
  peer.reset();
  fs::remove_all(dir);
  return 0;
}
