// Opening a large message and synchronising every inbox, against a real Dovecot.
//
// First get_message of a message of about 100 KB: its first call in the process (nothing
// built yet), the median of the warm calls after it and the median of calls each made as
// after a restart (the store opened anew on the same file, nothing else kept), beside the
// floor measured in the same run: connect, TLS, LOGIN, SELECT, UID FETCH BODY[] and LOGOUT
// written by hand (see raw_imap.hpp). Then the same road step by step (connect, TLS,
// login, SELECT, FETCH, LOGOUT, parse, clean, store, spam verdict) with the floor's own
// steps beside it, and the read of the kept cleaning alone.
//
// Then hostile messages of about 2 MB each (folder "Tvrde": deep nesting, huge attribute
// lists, many links, ...; see hostile_html.hpp), each opened with get_message beside the
// raw floor of the same message. Goal: every one within 400 ms, the fetch included.
//
// Then a big message on its own (folder "Velka": a 1.5 MB HTML table and a 4 MB PDF, about
// 8 MB as sent), opened twice beside the raw fetch of the same bytes: the second opening
// must reuse what the first did. Each with the answer's JSON writing and the peak memory
// growth beside the message size; then the first opening's road step by step.
//
// Then three accounts on a mailbox of 10,000 messages, the first sync with an empty cache
// (cold) and the second over a full one (warm), each with its time and the peak memory.
//
//   cmake --build build --target bench && build/bench/mailbox_bench [MESSAGES] [--open-only] [--first-split]
//                                                                     [--hostile-only]
//
// Needs what the Dovecot peer needs (root, dovecot-imapd).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "analysis/html_clean.hpp"
#include "analysis/sprava.hpp"
#include "mail/body_cache.hpp"
#include "mail/folder_sync.hpp"
#include "profile/spam_threshold_setting.hpp"
#include "reading/open_message.hpp"
#include "reading/reading_digest.hpp"
#include "bench_util.hpp"
#include "commands/mailbox_instance.hpp"
#include "base/base64.hpp"
#include "guard/spam.hpp"
#include "hostile_html.hpp"
#include "mail/imap_client.hpp"
#include "raw_imap.hpp"
#include "store/accounts.hpp"
#include "profile/profile_store.hpp"
#include "store/store.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "tls/tls_config.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

// `count` small messages, every fifth with an attachment, and last a large HTML one.
void seed(const fs::path& dir, int count) {
  fs::create_directories(dir);
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.eml", i);
    std::ofstream f(dir / name, std::ios::binary);
    f << "From: Jana Vzorova <jana" << i % 97 << "@example.test>\nTo: tarvion@example.test\n"
      << "Subject: Sprava " << i << "\nDate: " << 1 + i % 28 << " Nov 2026 10:" << 10 + i % 50 << ":00 +0100\n"
      << "Message-ID: <m" << i << "@example.test>\n"
      << "Content-Type: " << (i % 5 ? "text/plain; charset=utf-8" : "multipart/mixed; boundary=x") << "\n\n"
      << "Dobry den, podklady k cislu " << i << ".\n";
  }
  std::ofstream f(dir / "999999.eml", std::ios::binary);
  f << "From: Jana <jana@example.test>\nTo: tarvion@example.test\nSubject: Velka\n"
    << "Date: 30 Nov 2026 12:00:00 +0100\nMessage-ID: <big@example.test>\nMIME-Version: 1.0\n"
    << "Content-Type: text/html; charset=utf-8\n\n<html><body>";
  for (int i = 0; i < 1600; ++i) f << "<p class=\"x\">Riadok " << i << " <a href=\"https://example.test/" << i << "\">odkaz</a></p>\n";
  f << "</body></html>\n";
}

// The hostile cases' HTML: with base64 and its line ends each message stays under 2 MiB.
constexpr size_t kHostileHtmlBytes = 1'500'000;
constexpr const char* kHostileFolder = "Tvrde";

// One message per case, in case order (UIDs 1, 2, ...), the HTML in base64 lines of 76.
void seed_hostile(const fs::path& dir, const std::vector<HostileHtml>& cases) {
  fs::create_directories(dir);
  for (size_t i = 0; i < cases.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06zu.eml", i + 1);
    std::ofstream f(dir / name, std::ios::binary);
    f << "From: Neznamy <kto@zly.example>\nTo: tarvion@example.test\nSubject: Tvrda " << i + 1
      << "\nDate: 30 Nov 2026 12:00:00 +0100\nMessage-ID: <tvrda" << i + 1 << "@zly.example>\nMIME-Version: 1.0\n"
      << "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: base64\n\n";
    const std::string b64 = base64_encode(cases[i].html);
    for (size_t at = 0; at < b64.size(); at += 76) f << b64.substr(at, 76) << "\n";
  }
}

constexpr const char* kBigFolder = "Velka";

// A base64 body part with lines of 76.
void base64_part(std::ofstream& f, const std::string& bytes) {
  const std::string b64 = base64_encode(bytes);
  for (size_t at = 0; at < b64.size(); at += 76) f << b64.substr(at, 76) << "\n";
}

// The big message: an HTML table of about 1.5 MB and a PDF-like attachment of 4 MB.
void seed_big(const fs::path& dir) {
  fs::create_directories(dir);
  std::string html = "<html><body><table border=1 cellpadding=2>";
  for (int i = 0; html.size() < 1'500'000; ++i)
    html += "<tr><td>" + std::to_string(i) + "</td><td>Položka č. " + std::to_string(i) +
            "</td><td align=right>" + std::to_string(i * 7 % 1000) + ",50 EUR</td><td><a href=\"https://obchod.example/" +
            std::to_string(i) + "\">detail</a></td></tr>\n";
  html += "</table></body></html>";
  std::string pdf = "%PDF-1.4\n";
  for (uint32_t x = 1; pdf.size() < 4 * 1024 * 1024;) {
    x = x * 1664525u + 1013904223u;
    pdf += static_cast<char>(x >> 24);
  }
  std::ofstream f(dir / "000001.eml", std::ios::binary);
  f << "From: Uctaren <faktury@obchod.example>\nTo: tarvion@example.test\nSubject: Vyuctovanie\n"
    << "Date: 30 Nov 2026 12:00:00 +0100\nMessage-ID: <velka@obchod.example>\nMIME-Version: 1.0\n"
    << "Content-Type: multipart/mixed; boundary=hranica\n\n--hranica\n"
    << "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: base64\n\n";
  base64_part(f, html);
  f << "--hranica\nContent-Type: application/pdf; name=vyuctovanie.pdf\n"
    << "Content-Disposition: attachment; filename=vyuctovanie.pdf\nContent-Transfer-Encoding: base64\n\n";
  base64_part(f, pdf);
  f << "--hranica--\n";
}

struct Split {
  double connect = 0, tls = 0, login = 0, select = 0, fetch = 0, logout = 0;
  double parse = 0, clean = 0, store = 0, profile = 0, verdict = 0;
  std::size_t html = 0;
  double total() const { return connect + tls + login + select + fetch + logout + parse + clean + store + profile + verdict; }
};

// The floor: the five commands by hand over a connection made from a configuration built
// beforehand.
Split raw_open(const Account& a, const std::string& user, const std::string& password, uint32_t uid,
               const TlsConfig& config, const std::string& folder = "INBOX") {
  Split s;
  RawImap raw(a.imap_host, a.imap_port, config);
  s.connect = raw.connect_ms;
  s.tls = raw.tls_ms;
  s.login = raw.command("r1", "LOGIN \"" + user + "\" \"" + password + "\"");
  s.select = raw.command("r2", "SELECT " + folder);
  s.fetch = raw.command("r3", "UID FETCH " + std::to_string(uid) + " (UID BODY[])");
  s.html = raw.reply().size();
  s.logout = raw.command("r4", "LOGOUT");
  return s;
}

// get_message's road one step at a time, through the functions it is made of.
Split road_open(const Store& store, const std::string& account_id, uint32_t uid, const std::string& folder = "INBOX") {
  Split s;
  auto t = Clock::now();
  auto a = account_get(store, account_id);
  if (!a || !*a) std::fprintf(stderr, "no account\n"), std::exit(1);
  const Account& account = **a;
  s.verdict += ms_since(t);
  t = Clock::now();
  auto sock = imap_starttls(account);
  if (!sock) std::fprintf(stderr, "connect failed\n"), std::exit(1);
  s.connect = ms_since(t);
  t = Clock::now();
  auto config = imap_tls_client_config();
  auto tls = TlsStream::connect(std::move(*sock), *config, account.imap_host);
  if (!tls) std::fprintf(stderr, "TLS failed\n"), std::exit(1);
  imap::ImapConnection conn(imap_byte_stream(std::move(*tls)));
  std::string greeting;
  (void)imap::imap_read_line(conn, greeting);
  s.tls = ms_since(t);
  t = Clock::now();
  auto password = vault_get(account.id);
  auto session = imap::session_login(std::move(conn), account.username, *password);
  if (!session) std::fprintf(stderr, "login failed\n"), std::exit(1);
  s.login = ms_since(t);
  t = Clock::now();
  (void)imap::imap_select(*session, folder);
  s.select = ms_since(t);
  t = Clock::now();
  auto got = imap::imap_uid_fetch(*session, std::to_string(uid), "(UID BODY[])");
  if (!got || got->empty() || !got->front().body()) std::fprintf(stderr, "fetch failed\n"), std::exit(1);
  s.fetch = ms_since(t);
  t = Clock::now();
  MessageDetail detail = parse_message_detail(uid, *got->front().body(), TrustedServers{});
  s.parse = ms_since(t);
  t = Clock::now();
  (void)imap_logout(*session);
  s.logout = ms_since(t);
  t = Clock::now();
  if (detail.html) detail.html = sanitize_html(*detail.html);
  s.clean = ms_since(t);
  s.html = detail.html ? detail.html->size() : 0;
  t = Clock::now();
  (void)body_put(store, account_id, folder, uid, detail.html, detail.text, joined_attachment_names(detail));
  auto seen = mark_seen_local(store, account_id, folder, uid);
  s.store = ms_since(t);
  t = Clock::now();
  auto threshold = stored_spam_threshold(store);
  s.profile = ms_since(t);
  t = Clock::now();
  std::string sender = seen && *seen ? **seen : detail.from_email;
  (void)spam_verdict(store, threshold ? *threshold : 5, sender, detail);
  s.verdict += ms_since(t);
  return s;
}

void print_split(const Split& road, const Split& floor) {
  std::printf("  %-16s %9s %9s\n", "step", "road ms", "floor ms");
  const std::pair<const char*, double Split::*> rows[] = {
      {"connect", &Split::connect}, {"TLS (+greeting)", &Split::tls}, {"login", &Split::login},
      {"SELECT", &Split::select},   {"FETCH", &Split::fetch},          {"LOGOUT", &Split::logout},
      {"parse", &Split::parse},     {"clean", &Split::clean},          {"store", &Split::store},
      {"settings", &Split::profile}, {"spam verdict", &Split::verdict}};
  for (const auto& [name, field] : rows) std::printf("  %-16s %9.2f %9.2f\n", name, road.*field, floor.*field);
  std::printf("  %-16s %9.2f %9.2f\n", "sum", road.total(), floor.total());
}

// get_message first in the process, then warm, each beside the floor; then the split.
// With `first_split` the first call goes step by step instead, to show where it differs.
void bench_open(const Store& store, const fs::path& store_path, const app::MailboxOps& ops,
                const std::string& account_id, const Account& a, const std::string& user, const std::string& password,
                uint32_t uid, bool first_split) {
  constexpr int kRuns = 9;
  auto raw_config = build_tls_config(TlsConfigKind::Imap);
  if (!raw_config) std::fprintf(stderr, "TLS configuration\n"), std::exit(1);
  const Split raw_first = raw_open(a, user, password, uid, *raw_config);  // Dovecot opens its index once
  if (first_split) {
    std::printf("the first call step by step\n");
    print_split(road_open(store, account_id, uid), raw_first);
  }
  KnownSendersCache known;  // the process's, as the App keeps it
  auto t = Clock::now();
  auto first = open_message(store, ops.server, account_id, "INBOX", uid, {}, {}, &known);
  const double first_ms = ms_since(t);
  if (!first) std::fprintf(stderr, "get_message: %s\n", core_error_display(first.error()).c_str()), std::exit(1);
  const std::string first_json = nlohmann::ordered_json(*first).dump();
  // The digest get_message looks the kept cleaning up by (a peeking fetch of the same message).
  auto account = account_get(store, account_id);
  auto received = ops.server.fetch_body(**account, "INBOX", uid, true);
  if (!received) std::fprintf(stderr, "fetch\n"), std::exit(1);
  const std::string digest = reading_digest(*received);
  auto same = [&](const Result<MessageDetail>& d) {
    if (!d || nlohmann::ordered_json(*d).dump() != first_json)
      std::fprintf(stderr, "get_message answered differently\n"), std::exit(1);
  };
  std::vector<double> warm, floor, reopened, kept_read;
  std::vector<Split> raw_splits, road_splits;
  for (int i = 0; i < kRuns; ++i) {
    t = Clock::now();
    raw_splits.push_back(raw_open(a, user, password, uid, *raw_config));
    floor.push_back(ms_since(t));
    t = Clock::now();
    auto d = open_message(store, ops.server, account_id, "INBOX", uid, {}, {}, &known);
    warm.push_back(ms_since(t));
    same(d);
    {
      // As after a restart: a store of its own on the same file, opened beforehand.
      auto again = open_store(store_path);
      if (!again) std::fprintf(stderr, "store\n"), std::exit(1);
      KnownSendersCache restarted;
      t = Clock::now();
      auto r = open_message(*again, ops.server, account_id, "INBOX", uid, {}, {}, &restarted);
      reopened.push_back(ms_since(t));
      same(r);
    }
    t = Clock::now();
    auto k = body_kept_get(store, account_id, "INBOX", uid, digest);
    kept_read.push_back(ms_since(t));
    if (!k || !*k) std::fprintf(stderr, "nothing kept\n"), std::exit(1);
    road_splits.push_back(road_open(store, account_id, uid));
  }
  const double f = median(floor), w = median(warm), r = median(reopened);
  std::printf("get_message of a %zu-byte HTML message (raw reply %zu bytes)\n", first->html ? first->html->size() : 0,
              raw_splits.front().html);
  std::printf("  floor, raw connect-TLS-LOGIN-SELECT-FETCH-LOGOUT, median of %d: %.1f ms\n", kRuns, f);
  std::printf("  first call %.1f ms = %.2fx the floor (goal 2x)\n", first_ms, first_ms / f);
  std::printf("  warm, median of %d: %.1f ms = %.2fx the floor (goal 1.25x)\n", kRuns, w, w / f);
  std::printf("  reopened after a restart, median of %d: %.1f ms = %.2fx the floor (goal: as warm)\n", kRuns, r,
              r / f);
  std::printf("  of which reading the kept cleaning from the store, median of %d: %.3f ms\n", kRuns,
              median(kept_read));
  // The split of the run whose sum is the median one, on both sides.
  auto middle = [](std::vector<Split> v) {
    std::sort(v.begin(), v.end(), [](const Split& x, const Split& y) { return x.total() < y.total(); });
    return v[v.size() / 2];
  };
  print_split(middle(road_splits), middle(raw_splits));
}

// Drops what opening kept for every message, so that the next opening does the whole work.
void forget_kept(const Store& store) {
  if (!store.lock()->execute("UPDATE bodies SET kept_digest=NULL, kept_signals=NULL"))
    std::fprintf(stderr, "forget kept\n"), std::exit(1);
}

// CPU time of the calling thread: what a loaded machine stretches, not what it adds.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Each hostile message opened by get_message (what an earlier call kept is forgotten before
// each: every call does the whole work), first and then twice more, beside the raw floor of
// the same message.
void bench_hostile(const Store& store, const app::MailboxOps& ops, const std::string& account_id, const Account& a,
                   const std::string& user, const std::string& password, const std::vector<HostileHtml>& cases) {
  constexpr int kRuns = 3;
  auto raw_config = build_tls_config(TlsConfigKind::Imap);
  if (!raw_config) std::fprintf(stderr, "TLS configuration\n"), std::exit(1);
  std::printf("hostile messages of up to 2 MiB in %s, get_message beside the raw floor (goal 400 ms)\n",
              kHostileFolder);
  std::printf("  wall ms (CPU ms of this thread in brackets); the split is one more open, step by step, in wall ms\n");
  std::printf("  %-40s %8s %15s %15s %15s      %s\n", "case", "bytes", "floor", "first", "again",
              "fetch parse clean store verdict");
  int over = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto uid = static_cast<uint32_t>(i + 1);
    std::vector<double> floor, floor_cpu, again, again_cpu;
    size_t bytes = 0;
    for (int r = 0; r < kRuns; ++r) {
      auto t = Clock::now();
      const double c = thread_cpu_ms();
      bytes = raw_open(a, user, password, uid, *raw_config, kHostileFolder).html;
      floor.push_back(ms_since(t));
      floor_cpu.push_back(thread_cpu_ms() - c);
    }
    double first = 0, first_cpu = 0;
    for (int r = 0; r <= kRuns; ++r) {
      forget_kept(store);
      auto t = Clock::now();
      const double c = thread_cpu_ms();
      auto d = open_message(store, ops.server, account_id, kHostileFolder, uid);
      const double ms = ms_since(t), cpu = thread_cpu_ms() - c;
      if (!d) std::fprintf(stderr, "get_message: %s\n", core_error_display(d.error()).c_str()), std::exit(1);
      if (r == 0) {
        first = ms;
        first_cpu = cpu;
      } else {
        again.push_back(ms);
        again_cpu.push_back(cpu);
      }
    }
    const double worst = std::max(first, *std::max_element(again.begin(), again.end()));
    over += worst > 400;
    const Split r = road_open(store, account_id, uid, kHostileFolder);
    std::printf("  %-40s %8zu %6.1f (%6.1f) %6.1f (%6.1f) %6.1f (%6.1f) %-4s %6.1f %5.1f %5.1f %5.1f %7.1f\n",
                cases[i].name.c_str(), bytes, median(floor), median(floor_cpu), first, first_cpu, median(again),
                median(again_cpu), worst > 400 ? "OVER" : "ok",
                r.connect + r.tls + r.login + r.select + r.fetch + r.logout, r.parse, r.clean, r.store,
                r.profile + r.verdict);
  }
  std::printf("  %d of %zu over 400 ms\n", over, cases.size());
}

// The big message opened twice (what the first kept is forgotten before the first only),
// beside the raw fetch of the same bytes; the answer's JSON writing and the peak memory
// growth of each opening beside the message size.
void bench_big(const Store& store, const app::MailboxOps& ops, const std::string& account_id, const Account& a,
               const std::string& user, const std::string& password) {
  constexpr int kRuns = 3;
  auto raw_config = build_tls_config(TlsConfigKind::Imap);
  if (!raw_config) std::fprintf(stderr, "TLS configuration\n"), std::exit(1);
  std::vector<double> floor;
  size_t bytes = 0;
  for (int r = 0; r < kRuns; ++r) {
    auto t = Clock::now();
    bytes = raw_open(a, user, password, 1, *raw_config, kBigFolder).html;
    floor.push_back(ms_since(t));
  }
  const double f = median(floor);
  std::printf("a big message (%.1f MB as fetched: a 1.5 MB HTML table, a 4 MB PDF), opened twice\n", bytes / 1e6);
  std::printf("  floor, raw connect-TLS-LOGIN-SELECT-FETCH-LOGOUT, median of %d: %.1f ms\n", kRuns, f);
  forget_kept(store);
  for (const char* which : {"first", "second"}) {
    const double before = resident_mib();
    reset_peak();
    auto t = Clock::now();
    auto d = open_message(store, ops.server, account_id, kBigFolder, 1);
    const double ms = ms_since(t);
    if (!d) std::fprintf(stderr, "get_message: %s\n", core_error_display(d.error()).c_str()), std::exit(1);
    t = Clock::now();
    const std::string json = nlohmann::ordered_json(*d).dump();
    const double json_ms = ms_since(t);
    const double grew = peak_mib() - before;
    std::printf("  %-6s open %8.1f ms = %5.2fx the floor; its JSON answer (%.1f MB) %6.1f ms; "
                "peak +%.1f MiB = %.2fx the message\n",
                which, ms, ms / f, json.size() / 1e6, json_ms, grew, grew * 1048576.0 / static_cast<double>(bytes));
  }
  // Where a first opening's time goes beyond the fetch.
  std::printf("  the first opening's road step by step, beside the floor's steps\n");
  forget_kept(store);
  print_split(road_open(store, account_id, 1, kBigFolder), raw_open(a, user, password, 1, *raw_config, kBigFolder));
}

}  // namespace

int main(int argc, char** argv) {
  // The flags in any place: "mailbox_bench --open-only" must not seed 0 messages and sync.
  int messages = 10000;
  bool open_only = false, first_split = false, hostile_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--open-only") open_only = true;
    else if (arg == "--first-split") first_split = true;
    else if (arg == "--hostile-only") hostile_only = true;
    else messages = std::atoi(argv[i]);
  }
  const fs::path root = fs::temp_directory_path() / ("mailbox-bench-" + std::to_string(::getpid()));
  seed(root / "seed", messages);
  const std::vector<HostileHtml> hostile = hostile_html(kHostileHtmlBytes);
  seed_hostile(root / "seed" / kHostileFolder, hostile);
  seed_big(root / "seed" / kBigFolder);
  std::optional<DovecotPeer> peer;
  peer.emplace(root, root / "seed");
  if (!peer->ok()) return 1;
  auto& env = peer->env;
  vault_use_backend(std::make_shared<MemoryCredentials>());
  auto store = open_store(root / "t.sqlite");
  if (!store) return 1;

  std::string first_id;
  for (int i = 0; i < 3; ++i) {
    AccountInput in;
    in.email = "ucet" + std::to_string(i) + "@example.test";
    in.imap_host = "127.0.0.1";
    in.imap_port = static_cast<uint16_t>(std::stoi(env["IMAPS_PORT"]));
    in.username = env["USER"];
    in.password = env["PASSWORD"];
    auto a = account_insert(*store, in);
    if (!a) return 1;
    if (first_id.empty()) first_id = a->id;
  }
  const auto ops = app::real_mailbox_ops();
  const uint32_t big_uid = static_cast<uint32_t>(messages + 1);
  {
    Account a;
    a.imap_host = "127.0.0.1";
    a.imap_port = static_cast<uint16_t>(std::stoi(env["IMAPS_PORT"]));
    if (!hostile_only)
      bench_open(*store, root / "t.sqlite", ops, first_id, a, env["USER"], env["PASSWORD"], big_uid, first_split);
    bench_hostile(*store, ops, first_id, a, env["USER"], env["PASSWORD"], hostile);
    bench_big(*store, ops, first_id, a, env["USER"], env["PASSWORD"]);
  }
  if (open_only || hostile_only) {
    peer.reset();
    fs::remove_all(root);
    return 0;
  }
  struct Config {
    const char* what;
    uint32_t days, limit;
  };
  for (const Config c : {Config{"days 90, page 100 (600 headers each)", 90, 100},
                         Config{"days 0, page 10000 (10000 headers each)", 0, 10000}}) {
    auto p = load_profile(*store);
    p->sync.days = c.days;
    (void)save_profile(*store, *p);
    for (const char* phase : {"cold", "warm"}) {
      reset_peak();
      auto t = Clock::now();
      // As the command runs it: the rows answered, then each account's new-mail pass.
      auto all = sync_all_inboxes_first(*store, ops, c.limit);
      if (all)
        for (NewMailPass& pass : all->passes) pass.run();
      const bool failed = !all || (all->sync.rows.empty() && !all->sync.failures.empty());
      std::printf("sync_all_inboxes 3 x %d, %s, %s: %.1f ms, peak %.1f MiB, %zu rows%s\n", messages, c.what, phase,
                  ms_since(t), peak_mib(), all ? all->sync.rows.size() : 0, failed ? " (failed)" : "");
    }
    // The next configuration starts cold again.
    auto list = account_list(*store);
    for (const auto& a : *list) (void)reconcile_folder(*store, a.id, "INBOX", {}, true);
  }
  peer.reset();
  fs::remove_all(root);
  return 0;
}
