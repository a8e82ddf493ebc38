#include "store/thread_rows.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "store/cache_commits.hpp"
#include "store/db_row.hpp"
#include "store/store.hpp"
#include "store/unfilled_threads.hpp"

namespace tarvion {

namespace {

// Rowids per batch of the filler when it is not paced, and the most a paced one takes: each
// batch under the store's lock, where 100,000 held it for 420-620 ms (a first sync's rows at
// once), long for a read mark to wait.
constexpr int64_t kFillBatch = 25'000;

constexpr const char* kThreadsSchema = R"SQL(
DROP INDEX IF EXISTS idx_messages_thread;
CREATE TABLE IF NOT EXISTS message_threads (
  account_id TEXT NOT NULL,
  folder TEXT NOT NULL,
  thread_id TEXT NOT NULL,
  date TEXT NOT NULL,
  uid INTEGER NOT NULL,
  PRIMARY KEY (account_id, folder, thread_id, date, uid)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS message_threads_filled (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  upto INTEGER NOT NULL
);
INSERT OR IGNORE INTO message_threads_filled VALUES (1, 0);
CREATE TRIGGER IF NOT EXISTS message_threads_ai AFTER INSERT ON messages
  WHEN new.thread_id <> '' AND new.rowid <= (SELECT upto FROM message_threads_filled) BEGIN
  INSERT OR IGNORE INTO message_threads VALUES (new.account_id, new.folder, new.thread_id, new.date, new.uid);
END;
CREATE TRIGGER IF NOT EXISTS message_threads_ad AFTER DELETE ON messages
  WHEN old.thread_id <> '' AND old.rowid <= (SELECT upto FROM message_threads_filled) BEGIN
  DELETE FROM message_threads WHERE account_id = old.account_id AND folder = old.folder
    AND thread_id = old.thread_id AND date = old.date AND uid = old.uid;
END;
CREATE TRIGGER IF NOT EXISTS message_threads_au AFTER UPDATE OF account_id, folder, thread_id, date, uid ON messages
  WHEN (old.thread_id IS NOT new.thread_id OR old.date IS NOT new.date OR old.uid IS NOT new.uid
    OR old.folder IS NOT new.folder OR old.account_id IS NOT new.account_id)
    AND old.rowid <= (SELECT upto FROM message_threads_filled) BEGIN
  DELETE FROM message_threads WHERE account_id = old.account_id AND folder = old.folder
    AND thread_id = old.thread_id AND date = old.date AND uid = old.uid;
  INSERT OR IGNORE INTO message_threads SELECT new.account_id, new.folder, new.thread_id, new.date, new.uid
    WHERE new.thread_id <> '';
END;
)SQL";

constexpr const char* kThreadTriggers[] = {"message_threads_ai", "message_threads_ad", "message_threads_au"};

// The folder's rows not filled yet, by rowid alone: the unary plus keeps SQLite from reading
// them through the folder's index, which would walk every row of the folder.
constexpr const char* kUnfilledSql =
    "SELECT thread_id, date, uid, seen FROM messages WHERE rowid > ?1 AND +account_id = ?2 AND +folder = ?3 "
    "AND +thread_id <> ''";
constexpr const char* kNewestSql =
    "SELECT date, uid FROM message_threads WHERE account_id = ?1 AND folder = ?2 AND thread_id = ?3 "
    "ORDER BY date DESC, uid DESC LIMIT 1";
constexpr const char* kCountSql =
    "SELECT count(*) FROM message_threads WHERE account_id = ?1 AND folder = ?2 AND thread_id = ?3";
// A noted row (unfilled_threads.hpp), as its reader's snapshot holds it.
constexpr const char* kNotedSql =
    "SELECT thread_id, date, uid, seen FROM messages WHERE rowid = ?1 AND account_id = ?2 AND folder = ?3";
constexpr const char* kUnseenSql =
    "SELECT EXISTS (SELECT 1 FROM message_threads t, messages m WHERE t.account_id = ?1 AND t.folder = ?2 AND "
    "t.thread_id = ?3 AND m.account_id = ?1 AND m.folder = ?2 AND m.uid = t.uid AND m.seen = 0)";

// These UIDs as a condition, one seek each. Only numbers are written into the text.
std::string uids_in(std::span<const uint32_t> uids) {
  std::string list;
  for (uint32_t uid : uids) list += (list.empty() ? "" : ",") + std::to_string(uid);
  return "uid IN (" + list + ")";
}

// The same or, when they lie close together (a sync's batch), the range they span, which
// reads the rows between them too.
std::string uids_around(std::span<const uint32_t> uids) {
  const auto [lo, hi] = std::minmax_element(uids.begin(), uids.end());
  if (uint64_t{*hi} - *lo < 2 * uids.size())
    return "uid BETWEEN " + std::to_string(*lo) + " AND " + std::to_string(*hi);
  return uids_in(uids);
}

// UIDs per statement, as the other writes of the folder take them.
constexpr size_t kEntryUidsPerStatement = 10'000;

// Where a thread's newest row stands: the list's order, date then UID.
struct ThreadPlace {
  std::string date;
  int64_t uid = -1;
  bool operator<(const ThreadPlace& o) const { return date < o.date || (date == o.date && uid < o.uid); }
  bool operator==(const ThreadPlace& o) const = default;
};

struct PageThread {
  ThreadPlace newest;     // over the entries and the rows not filled
  uint32_t unfilled = 0;  // rows not filled yet
  bool unfilled_unseen = false;
  std::optional<ThreadFacts> facts;  // for its newest row, once read
};

}  // namespace

const char* thread_rows_schema() { return kThreadsSchema; }

std::span<const char* const> thread_rows_triggers() { return kThreadTriggers; }

Result<int64_t> thread_rows_filled_upto(db::Connection& c) {
  auto st = c.prepare("SELECT upto FROM message_threads_filled");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  return *row ? st->int64(0) : 0;
}

Result<bool> thread_rows_fill_step(db::Connection& c, int64_t batch) {
  // Made again from the cached rows whenever a commit of it is lost: it need not wait for
  // the disk.
  CacheCommits relaxed(c);
  auto tx = db::Transaction::begin_immediate(c);
  if (!tx) return fail(tx.error());
  auto upto = thread_rows_filled_upto(c);
  if (!upto) return fail(upto.error());
  auto largest = largest_message_rowid(c);
  if (!largest) return fail(largest.error());
  if (*largest <= *upto) return true;
  const int64_t end = std::min(*largest, *upto + std::max<int64_t>(batch, 1));
  // Sorted by the table's key, so the batch's entries go in page after page.
  auto r = c.execute(
      "INSERT OR IGNORE INTO message_threads SELECT account_id, folder, thread_id, date, uid FROM messages "
      "WHERE rowid > ?1 AND rowid <= ?2 AND thread_id <> '' ORDER BY account_id, folder, thread_id, date, uid",
      *upto, end);
  if (!r) return fail(r.error());
  if (auto u = c.execute("UPDATE message_threads_filled SET upto = ?1", end); !u) return fail(u.error());
  if (auto done = tx->commit(); !done) return fail(done.error());
  return false;
}

BatchPace thread_rows_fill_pace() { return BatchPace(kFillBatch, 500, kFillBatch); }

Result<bool> thread_rows_fill_step(const Store& store, BatchPace* pace) {
  auto lk = store.lock();
  const auto began = std::chrono::steady_clock::now();
  const auto before = pace ? thread_rows_filled_upto(lk.conn()) : Result<int64_t>(0);
  auto done = thread_rows_fill_step(lk.conn(), pace ? pace->rows() : kFillBatch);
  if (!done || *done) return done;
  auto after = thread_rows_filled_upto(lk.conn());
  if (!after) return done;
  if (pace && before) pace->took(*after - *before, std::chrono::steady_clock::now() - began);
  if (UnfilledThreads* notes = store.unfilled_threads()) notes->filled(*after);
  return done;
}

Result<std::vector<uint32_t>> thread_rows_take_out(db::Connection& c, std::string_view account_id,
                                                   std::string_view folder, std::span<const MessageSummary> headers) {
  std::vector<uint32_t> changed;
  // The thread id each UID's last record gives (the write keeps a row's id when its record
  // has none).
  std::unordered_map<uint32_t, std::string_view> given;
  std::vector<uint32_t> uids;
  for (const MessageSummary& h : headers)
    if (!h.thread_id.empty()) {
      if (given.insert_or_assign(h.uid, h.thread_id).second) uids.push_back(h.uid);
    }
  if (uids.empty()) return changed;
  auto upto = thread_rows_filled_upto(c);
  if (!upto) return fail(upto.error());
  if (*upto == 0) return changed;  // nothing filled yet: no row has an entry
  auto gone = c.prepare(
      "DELETE FROM message_threads WHERE account_id = ?1 AND folder = ?2 AND thread_id = ?3 AND date = ?4 AND "
      "uid = ?5");
  if (!gone) return fail(gone.error());
  for (size_t at = 0; at < uids.size(); at += kEntryUidsPerStatement) {
    auto piece = std::span(uids).subspan(at, std::min(kEntryUidsPerStatement, uids.size() - at));
    auto st = c.prepare("SELECT uid, thread_id, date FROM messages WHERE account_id = ?1 AND folder = ?2 AND " +
                        uids_around(piece) + " AND rowid <= ?3");
    if (!st) return fail(st.error());
    if (auto b = st->bind_all(account_id, folder, *upto); !b) return fail(b.error());
    for (;;) {
      auto row = st->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      const auto uid = static_cast<uint32_t>(st->int64(0));
      auto to = given.find(uid);
      const std::string held = st->text(1);
      if (to == given.end() || to->second == held) continue;
      changed.push_back(uid);
      if (held.empty()) continue;  // a thread alone has no entry
      gone->reset();
      if (auto b = gone->bind_all(account_id, folder, held, st->text(2), uid); !b) return fail(b.error());
      if (auto r = gone->run(); !r) return fail(r.error());
    }
  }
  return changed;
}

Status thread_rows_put_back(db::Connection& c, std::string_view account_id, std::string_view folder,
                            std::span<const uint32_t> uids) {
  for (size_t at = 0; at < uids.size(); at += kEntryUidsPerStatement) {
    auto piece = uids.subspan(at, std::min(kEntryUidsPerStatement, uids.size() - at));
    auto r = c.execute(
        "INSERT OR IGNORE INTO message_threads SELECT account_id, folder, thread_id, date, uid FROM messages "
        "WHERE account_id = ?1 AND folder = ?2 AND " +
            uids_in(piece) + " AND thread_id <> ''",
        account_id, folder);
    if (!r) return fail(r.error());
  }
  return {};
}

namespace {

// The noted rows of these threads above `upto`, or none where the notes do not cover the
// snapshot `c` reads.
Result<std::optional<std::vector<std::vector<int64_t>>>> noted_rows(db::Connection& c, const UnfilledThreads* notes,
                                                                    std::string_view account_id,
                                                                    std::string_view folder,
                                                                    std::span<const std::string> threads,
                                                                    int64_t upto) {
  if (!notes) return std::nullopt;
  auto largest = largest_message_rowid(c);
  if (!largest) return fail(largest.error());
  std::vector<uint64_t> keys;
  keys.reserve(threads.size());
  for (const std::string& t : threads) keys.push_back(unfilled_thread_key(account_id, folder, t));
  return notes->rows_of(keys, upto, *largest);
}

}  // namespace

#ifdef SQLITE_ENABLE_PREUPDATE_HOOK
namespace {

std::string_view value_text(sqlite3_value* v) {
  const auto* t = v ? reinterpret_cast<const char*>(sqlite3_value_text(v)) : nullptr;
  return t ? std::string_view(t, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// Before each write of a row of any table of the writer: an insert into messages is noted
// with its key, an update of a row above the fill's reach only where its key changes (its
// flags change far more often), a delete not at all (a reader finds the row gone).
void before_write(void* ctx, sqlite3* db, int op, const char* schema, const char* table, sqlite3_int64,
                  sqlite3_int64 rowid) {
  if (op == SQLITE_DELETE || std::strcmp(table, "messages") != 0 || std::strcmp(schema, "main") != 0) return;
  const auto& h = *static_cast<const ThreadRowNotes::Hook*>(ctx);
  const auto column = [&](int i, bool old) {
    sqlite3_value* v = nullptr;
    if ((old ? sqlite3_preupdate_old(db, i, &v) : sqlite3_preupdate_new(db, i, &v)) != SQLITE_OK) v = nullptr;
    return value_text(v);
  };
  if (op == SQLITE_UPDATE) {
    if (rowid <= h.notes->reach()) return;
    if (column(h.account, true) == column(h.account, false) && column(h.folder, true) == column(h.folder, false) &&
        column(h.thread, true) == column(h.thread, false))
      return;
  }
  const std::string_view thread = column(h.thread, false);
  h.notes->noted(rowid, thread.empty() ? std::nullopt
                                       : std::optional(unfilled_thread_key(column(h.account, false),
                                                                           column(h.folder, false), thread)));
}

}  // namespace
#endif

std::unique_ptr<ThreadRowNotes> ThreadRowNotes::start(db::Connection& writer, UnfilledThreads& notes) {
#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
  (void)writer, (void)notes;
  return nullptr;
#else
  Hook hook{&notes};
  auto st = writer.prepare("SELECT cid, name FROM pragma_table_info('messages')");
  if (!st) return nullptr;
  for (;;) {
    auto row = st->step();
    if (!row) return nullptr;
    if (!*row) break;
    const std::string name = st->text(1);
    const int cid = static_cast<int>(st->int64(0));
    if (name == "account_id") hook.account = cid;
    if (name == "folder") hook.folder = cid;
    if (name == "thread_id") hook.thread = cid;
  }
  if (hook.account < 0 || hook.folder < 0 || hook.thread < 0) return nullptr;
  std::unique_ptr<ThreadRowNotes> on(new ThreadRowNotes(writer, hook));
  sqlite3_preupdate_hook(writer.raw(), before_write, &on->hook_);
  return on;
#endif
}

ThreadRowNotes::~ThreadRowNotes() {
#ifdef SQLITE_ENABLE_PREUPDATE_HOOK
  // A store closed before has closed the connection, and the hook with it.
  if (writer_.raw()) sqlite3_preupdate_hook(writer_.raw(), nullptr, nullptr);
#endif
}

Status thread_rows_note_held(db::Connection& c, UnfilledThreads& notes, std::stop_token stop) {
  auto tx = db::Transaction::begin(c);
  if (!tx) return fail(tx.error());
  auto upto = thread_rows_filled_upto(c);
  if (!upto) return fail(upto.error());
  auto largest = largest_message_rowid(c);
  if (!largest) return fail(largest.error());
  auto st = c.prepare("SELECT rowid, account_id, folder, thread_id FROM messages WHERE rowid > ?1 AND thread_id <> ''");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(*upto); !b) return fail(b.error());
  std::vector<UnfilledThreads::Note> held;
  for (uint64_t n = 0;; ++n) {
    if (n % 4096 == 0 && stop.stop_requested()) return {};
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    held.push_back({unfilled_thread_key(st->text(1), st->text(2), st->text(3)), st->int64(0)});
  }
  st = db::Statement();
  if (auto done = tx->commit(); !done) return fail(done.error());
  notes.loaded(*upto, *largest, std::move(held));
  return {};
}

Status thread_facts_of(db::Connection& c, const UnfilledThreads* notes, std::string_view account_id,
                       std::string_view folder, std::span<ThreadedRow> rows) {
  std::unordered_map<std::string, PageThread> threads;
  for (ThreadedRow& r : rows) {
    if (r.m.thread_id.empty())
      r.thread = ThreadFacts{true, 1, !r.m.seen};
    else
      threads.try_emplace(r.m.thread_id);
  }
  if (threads.empty()) return {};
  auto upto = thread_rows_filled_upto(c);
  if (!upto) return fail(upto.error());
  // A row the entries lack counts for its thread.
  const auto take = [](PageThread& t, bool seen, ThreadPlace p) {
    ++t.unfilled;
    t.unfilled_unseen = t.unfilled_unseen || !seen;
    if (t.newest < p) t.newest = std::move(p);
  };
  std::vector<std::string> ids;
  ids.reserve(threads.size());
  for (const auto& [id, t] : threads) ids.push_back(id);
  auto noted = noted_rows(c, notes, account_id, folder, ids, *upto);
  if (!noted) return fail(noted.error());
  if (*noted) {
    // Each noted row as this snapshot holds it: gone, or in another thread now, it is not
    // the thread's.
    auto st = c.prepare(kNotedSql);
    if (!st) return fail(st.error());
    for (size_t i = 0; i < ids.size(); ++i) {
      PageThread& t = threads.at(ids[i]);
      for (int64_t rowid : (**noted)[i]) {
        st->reset();
        if (auto b = st->bind_all(rowid, account_id, folder); !b) return fail(b.error());
        auto row = st->step();
        if (!row) return fail(row.error());
        if (*row && st->text(0) == ids[i]) take(t, st->flag(3), ThreadPlace{st->text(1), st->int64(2)});
      }
    }
  } else {
    auto st = c.prepare(kUnfilledSql);
    if (!st) return fail(st.error());
    if (auto b = st->bind_all(*upto, account_id, folder); !b) return fail(b.error());
    for (;;) {
      auto row = st->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      auto at = threads.find(st->text(0));
      if (at == threads.end()) continue;
      take(at->second, st->flag(3), ThreadPlace{st->text(1), st->int64(2)});
    }
  }
  auto newest = c.prepare(kNewestSql);
  if (!newest) return fail(newest.error());
  auto count = c.prepare(kCountSql);
  if (!count) return fail(count.error());
  auto unseen = c.prepare(kUnseenSql);
  if (!unseen) return fail(unseen.error());
  // One statement's first column for the thread.
  const auto ask = [&](db::Statement& st, const std::string& thread) -> Result<bool> {
    st.reset();
    if (auto b = st.bind_all(account_id, folder, thread); !b) return fail(b.error());
    return st.step();
  };
  for (auto& [id, t] : threads) {
    auto row = ask(*newest, id);
    if (!row) return fail(row.error());
    if (*row) {
      ThreadPlace p{newest->text(0), newest->int64(1)};
      if (t.newest < p) t.newest = std::move(p);
    }
  }
  for (ThreadedRow& r : rows) {
    if (r.m.thread_id.empty()) continue;
    PageThread& t = threads.at(r.m.thread_id);
    if (!(t.newest == ThreadPlace{r.m.date, r.m.uid})) {
      r.thread = ThreadFacts{false, 0, false};
      continue;
    }
    if (!t.facts) {
      // Its size and unread mark only for a thread whose newest row is on the page: the rows
      // below it stand in its row.
      auto n = ask(*count, r.m.thread_id);
      if (!n) return fail(n.error());
      const uint32_t filled = *n ? static_cast<uint32_t>(count->int64(0)) : 0;
      bool any_unseen = t.unfilled_unseen;
      if (!any_unseen) {
        auto u = ask(*unseen, r.m.thread_id);
        if (!u) return fail(u.error());
        any_unseen = *u && unseen->flag(0);
      }
      t.facts = ThreadFacts{true, filled + t.unfilled, any_unseen};
    }
    r.thread = *t.facts;
  }
  return {};
}

std::string thread_rows_members_statement(std::optional<std::span<const int64_t>> noted) {
  // Each part read on its own key and the thread's rows sorted after: ordered as one,
  // SQLite walked a date index of every cached row for the order instead. The rows not filled
  // yet are the noted ones where the notes cover the read (only numbers are written into the
  // text), else every rowid above the entries' reach.
  const std::string columns = message_summary_columns();
  std::string unfilled;
  if (noted) {
    std::string list;
    for (int64_t rowid : *noted) list += (list.empty() ? "" : ",") + std::to_string(rowid);
    unfilled = "rowid IN (" + list + ") AND rowid > ?4 AND account_id = ?1 AND folder = ?2 AND thread_id = ?3";
  } else {
    unfilled =
        "rowid > (SELECT upto FROM message_threads_filled) AND +account_id = ?1 AND +folder = ?2 AND "
        "+thread_id = ?3";
  }
  return "WITH members AS MATERIALIZED (SELECT " + columns +
         " FROM messages WHERE account_id = ?1 AND folder = ?2 AND uid IN (SELECT uid FROM message_threads WHERE "
         "account_id = ?1 AND folder = ?2 AND thread_id = ?3) UNION ALL SELECT " +
         columns + " FROM messages WHERE " + unfilled + ") SELECT * FROM members ORDER BY date DESC, uid DESC";
}

Result<std::vector<MessageSummary>> thread_members_of(db::Connection& c, const UnfilledThreads* notes,
                                                      std::string_view account_id, std::string_view folder,
                                                      std::string_view thread_id) {
  // The fill's reach and the rows in one read, as a page's facts.
  auto tx = db::Transaction::begin(c);
  if (!tx) return fail(tx.error());
  auto upto = thread_rows_filled_upto(c);
  if (!upto) return fail(upto.error());
  const std::string thread(thread_id);
  auto noted = noted_rows(c, notes, account_id, folder, std::span(&thread, 1), *upto);
  if (!noted) return fail(noted.error());
  auto st = c.prepare(*noted ? thread_rows_members_statement((**noted)[0]) : thread_rows_members_statement());
  if (!st) return fail(st.error());
  Status bound =
      *noted ? st->bind_all(account_id, folder, thread_id, *upto) : st->bind_all(account_id, folder, thread_id);
  if (!bound) return fail(bound.error());
  auto rows = db::collect_rows<MessageSummary>(*st, message_summary_from_row);
  if (!rows) return fail(rows.error());
  st = db::Statement();
  if (auto done = tx->commit(); !done) return fail(done.error());
  return rows;
}

std::vector<std::string> thread_rows_statements() {
  const int64_t noted[] = {7, 9};
  return {kUnfilledSql,
          kNewestSql,
          kCountSql,
          kUnseenSql,
          thread_rows_members_statement(),
          kNotedSql,
          thread_rows_members_statement(noted)};
}

}  // namespace tarvion
