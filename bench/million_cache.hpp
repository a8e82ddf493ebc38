// A store whose one folder holds a million cached headers, as a user's archive would: recent
// mail one to a few minutes apart (runs of equal dates among them), 15 % unread, senders
// written in several scripts, Message-IDs random to look at and threads as real folders have
// them (bench/mail_threads.hpp), a reply's thread named by its thread's first Message-ID as a
// sync takes it from References. Numbered ids would put every write of an index keyed by
// them, or by the thread, at the index's end and hide what it costs. Written once with one
// prepared INSERT in one transaction and kept under the build folder, since even that takes
// a while; a bench opens its own copy.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "inbox_seed.hpp"
#include "mail_threads.hpp"
#include "store/accounts.hpp"
#include "store/message_summary.hpp"
#include "store/store.hpp"

namespace tarvion::bench {

inline constexpr const char* kMillionFolder = "Archív";
inline constexpr std::time_t kMillionSecondsApart = 127;
// Part of the kept files' names, changed whenever what the cache holds changes, so that a
// build folder's older cache is not taken for this one.
inline constexpr const char* kMillionForm = "threads1";

// The date text of the message with `uid` of `count`: the highest UID the newest, about two
// minutes apart, every ninth one sharing its date with the one before.
inline std::string million_date(uint32_t uid, uint32_t count) {
  const std::time_t newest = 1'798'000'000;  // late 2026
  const uint32_t step = uid - uid / 9;
  const std::time_t at = newest - static_cast<std::time_t>(count - step) * kMillionSecondsApart;
  std::tm tm{};
  gmtime_r(&at, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
  return text;
}

// Which thread each of `count` seeded messages belongs to (its first message's number, as
// thread_roots gives it), about as many messages a day as million_date spaces them.
inline std::vector<uint32_t> million_threads(uint32_t count) {
  // Every ninth UID shares its date with the one before: nine UIDs for eight steps.
  return thread_roots(count, static_cast<uint32_t>(86'400 / kMillionSecondsApart * 9 / 8));
}

// Message `uid` of `count` seeded ones, of the thread whose first message is `root`: the
// columns of a cached row, the account and folder left to the caller.
inline MessageSummary million_row(uint32_t uid, uint32_t root, uint32_t count) {
  static const char* const names[] = {"Jana Vzorová", "Peter Novák", "Ελένη Παπαδοπούλου", "Иван Петров",
                                      "山田 花子",    "محمد علي",    "Łukasz Wróbel",      "Ján Ďurčo"};
  MessageSummary m;
  m.uid = uid;
  m.subject = (root == uid ? "" : "Re: ") + std::string("Podklady k zmluve č. ") + std::to_string(root);
  m.from_name = names[uid % 8];
  m.from_email = "odosielatel" + std::to_string(uid % 97) + "@example.test";
  m.date = million_date(uid, count);
  m.seen = uid % 7 != 0;
  m.flagged = uid % 40 == 0;
  m.snippet = "Dobrý deň, posielam podklady k číslu " + std::to_string(uid) + " a prosím o potvrdenie do piatku.";
  m.size = 4000 + uid % 50'000;
  m.has_attachments = uid % 6 == 0;
  m.message_id = seed_message_id(uid);
  m.thread_id = seed_message_id(root);
  return m;
}

// The store file with `count` headers in `folder` (kMillionFolder unless told) of one account;
// `account_id` gets the account's id. Exits the bench when a write fails.
inline std::filesystem::path million_cache(uint32_t count, std::string& account_id,
                                           const std::string& folder = kMillionFolder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(TARVION_BINARY_DIR) / "bench-data";
  const std::string name =
      "cache-" + std::to_string(count) + (folder == kMillionFolder ? "" : "-" + folder) + "-" + kMillionForm;
  const fs::path file = dir / (name + ".sqlite");
  const fs::path id_file = dir / (name + ".account");
  if (fs::exists(file) && fs::exists(id_file)) {
    account_id = read_env(id_file)["id"];
    return file;
  }
  fs::create_directories(dir);
  const fs::path part = dir / (name + ".part");
  for (const char* end : {"", "-wal", "-shm"}) fs::remove(part.string() + end);
  auto t = Clock::now();
  {
    auto opened = open_store(part);
    if (!opened) std::fprintf(stderr, "store\n"), std::exit(1);
    Store store = *opened;
    auto no_filler = store.hold_filler();
    AccountInput in;
    in.name = "Jana";
    in.email = "jana@example.test";
    in.imap_host = "127.0.0.1";
    in.imap_port = 9;
    in.smtp_host = "127.0.0.1";
    in.smtp_port = 9;
    in.username = "jana";
    auto a = account_insert(store, in);
    if (!a) std::fprintf(stderr, "account: %s\n", a.error().text.c_str()), std::exit(1);
    account_id = a->id;
    auto lk = store.lock();
    auto tx = db::Transaction::begin_immediate(lk.conn());
    if (!tx) std::fprintf(stderr, "transaction\n"), std::exit(1);
    auto st = lk->prepare(
        "INSERT INTO messages (account_id, folder, uid, subject, from_name, from_email, date, seen, flagged, "
        "snippet, size, has_attachments, message_id, thread_id) VALUES "
        "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)");
    if (!st) std::fprintf(stderr, "insert\n"), std::exit(1);
    const auto roots = million_threads(count);
    for (uint32_t uid = 1; uid <= count; ++uid) {
      const MessageSummary m = million_row(uid, roots[uid], count);
      st->reset();
      auto bound = st->bind_all(a->id, folder, uid, m.subject, m.from_name, m.from_email, m.date, m.seen, m.flagged,
                                m.snippet, m.size, m.has_attachments, m.message_id, m.thread_id);
      if (!bound || !st->run()) std::fprintf(stderr, "insert %u\n", uid), std::exit(1);
    }
    if (!tx->commit()) std::fprintf(stderr, "commit\n"), std::exit(1);
    const ThreadShape shape = thread_shape(roots);
    std::printf(
        "threads: %u messages alone, %u threads of 2-10, %u longer (the longest %u), a thread's median span %.1f "
        "days\n",
        shape.alone, shape.short_threads, shape.long_threads, shape.longest,
        static_cast<double>(shape.median_span) * kMillionSecondsApart * 8 / 9 / 86'400);
  }
  fs::rename(part, file);
  for (const char* end : {"-wal", "-shm"}) fs::remove(part.string() + end);
  std::FILE* f = std::fopen(id_file.c_str(), "w");
  if (!f) std::fprintf(stderr, "account file\n"), std::exit(1);
  std::fprintf(f, "id=%s\n", account_id.c_str());
  std::fclose(f);
  std::printf("cache of %u headers written in %.1f s (kept in %s)\n", count, ms_since(t) / 1000, file.c_str());
  return file;
}

}  // namespace tarvion::bench
