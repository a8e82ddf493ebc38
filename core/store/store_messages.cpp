#include "store/store_messages.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/batched_delete.hpp"
#include "store/cache_commits.hpp"
#include "store/db_row.hpp"
#include "store/folder_state.hpp"
#include "store/search_index.hpp"
#include "store/thread_rows.hpp"

namespace tarvion {

namespace {

// The only values ever written into statement text: UIDs as plain decimal numbers.
std::string uid_list(std::span<const uint32_t> uids) {
  std::string out;
  out.reserve(uids.size() * 8);
  for (uint32_t uid : uids) {
    if (!out.empty()) out += ',';
    out += std::to_string(uid);
  }
  return out;
}

// Puts back, inside a sync's write transaction, the flags the user set after the sync began
// to watch (FlagMarks): the sync's flags were asked for before them.
Status put_back_marks(db::Connection& conn, const Store& store, std::string_view account_id, std::string_view folder,
                      const Store::FlagWatch* watch) {
  if (!watch) return {};
  const auto marks = store.flag_marks().since(account_id, folder, watch->since());
  if (marks.empty()) return {};
  auto st = conn.prepare(
      "UPDATE messages SET seen=coalesce(?4, seen), flagged=coalesce(?5, flagged) "
      "WHERE account_id=?1 AND folder=?2 AND uid=?3");
  if (!st) return fail(st.error());
  for (const FlagMark& m : marks) {
    st->reset();
    if (auto b = st->bind_all(account_id, folder, m.uid, m.seen, m.flagged); !b) return fail(b.error());
    if (auto r = st->run(); !r) return fail(r.error());
  }
  return {};
}

constexpr const char* kFolderWhere = "account_id=?1 AND folder=?2";
// UIDs written into one statement at most.
constexpr std::size_t kUidsPerStatement = 10000;
// Rows of one folder read under one hold of the lock when only their UIDs are wanted: a
// few milliseconds, which is what a list of another folder may wait.
constexpr std::size_t kUidPage = 4096;

// The folder's rows of `table` with these UIDs deleted in paced batches, each under a hold of
// the lock of its own (as delete_in_batches): a hundred thousand of them in one hold kept
// every other write waiting for seconds. Called for `messages`, then `bodies`, without a
// transaction around them: a failure on `bodies` leaves orphaned bodies, which a later delete
// or the pruning removes.
Status delete_uids_in_batches(const Store& store, const char* table, std::string_view account_id,
                              std::string_view folder, std::span<const uint32_t> uids) {
  std::size_t at = 0;
  return in_paced_batches(store, BatchPace(5'000, 500, static_cast<int64_t>(kUidsPerStatement)),
                          [&](db::Connection& c, int64_t rows) -> Result<int64_t> {
                            const auto piece =
                                uids.subspan(at, std::min(static_cast<std::size_t>(rows), uids.size() - at));
                            if (piece.empty()) return 0;
                            auto r = c.execute(std::string("DELETE FROM ") + table + " WHERE " + kFolderWhere +
                                                   " AND uid IN (" + uid_list(piece) + ")",
                                               account_id, folder);
                            if (!r) return fail(r.error());
                            at += piece.size();
                            return static_cast<int64_t>(piece.size());
                          });
}

// One header row, written or (UID cached already) updated. Prepared once per batch and
// stepped for each row in the batch's order: a UID twice in it ends as its last record
// says. Its texts are bound without a copy (copying them was a good part of the write): the
// batch outlives the statement, and each row is stepped before the next one is bound.
constexpr const char* kUpsertSql =
    "INSERT INTO messages "
    "(account_id,folder,uid,subject,from_name,from_email,date,seen,flagged,snippet,size,has_attachments,"
    "message_id,thread_id,internal_date) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)\n"
    "                 ON CONFLICT(account_id,folder,uid) DO UPDATE SET seen=excluded.seen, "
    "flagged=excluded.flagged, message_id=CASE WHEN excluded.message_id<>'' THEN excluded.message_id "
    "ELSE messages.message_id END, thread_id=CASE WHEN excluded.thread_id<>'' THEN excluded.thread_id "
    "ELSE messages.thread_id END, internal_date=CASE WHEN excluded.internal_date<>'' THEN "
    "excluded.internal_date ELSE messages.internal_date END"
    // A row the sync finds as it is stays unwritten: no page, index entry or trigger for it.
    " WHERE messages.seen IS NOT excluded.seen OR messages.flagged IS NOT excluded.flagged OR "
    "(excluded.message_id<>'' AND messages.message_id IS NOT excluded.message_id) OR "
    "(excluded.thread_id<>'' AND messages.thread_id IS NOT excluded.thread_id) OR "
    "(excluded.internal_date<>'' AND messages.internal_date IS NOT excluded.internal_date)";

}  // namespace

Result<int64_t> largest_message_rowid(db::Connection& c) {
  auto st = c.prepare("SELECT COALESCE(MAX(rowid),0) FROM messages");
  if (!st) return fail(st.error());
  if (auto row = st->step(); !row) return fail(row.error());
  return st->int64(0);
}

namespace {

// Adds the rows above rowid `above` (those a write without triggers inserted into the
// folder) to its count, as the insert trigger would have one by one.
Status count_rows_above(db::Connection& c, std::string_view account_id, std::string_view folder, int64_t above) {
  // By rowid alone, a range of the table as long as the batch: the write holds the lock from
  // before its first insert, so every row above is its own, and all of them of this folder.
  return db::done(
      c.execute("INSERT INTO folder_counts SELECT ?1, ?2, count(*) FROM messages WHERE rowid > ?3 "
                "ON CONFLICT (account_id, folder) DO UPDATE SET n = n + excluded.n",
                account_id, folder, above));
}

Status bind_header(db::Statement& st, std::string_view account_id, std::string_view folder, const MessageSummary& h) {
  Status b = st.bind_unowned(1, account_id);
  if (b) b = st.bind_unowned(2, folder);
  if (b) b = st.bind(3, h.uid);
  if (b) b = st.bind_unowned(4, h.subject);
  if (b) b = st.bind_unowned(5, h.from_name);
  if (b) b = st.bind_unowned(6, h.from_email);
  if (b) b = st.bind_unowned(7, h.date);
  if (b) b = st.bind(8, h.seen);
  if (b) b = st.bind(9, h.flagged);
  if (b) b = st.bind_unowned(10, h.snippet);
  if (b) b = st.bind(11, h.size);
  if (b) b = st.bind(12, h.has_attachments);
  if (b) b = st.bind_unowned(13, h.message_id);
  if (b) b = st.bind_unowned(14, h.thread_id);
  if (b) b = st.bind_unowned(15, h.internal_date);
  return b;
}

constexpr const char* kSummaryColumns =
    "account_id,folder,uid,subject,from_name,from_email,date,seen,flagged,snippet,size,has_attachments,"
    "message_id,thread_id,internal_date";

// The 13 columns of a folder's row from uid on (read_from_uid).
constexpr const char* kFolderColumns =
    "uid,subject,from_name,from_email,date,seen,flagged,snippet,size,has_attachments,message_id,thread_id,"
    "internal_date";

template <class Map, class... A>
auto query_summaries(const Store& store, const std::string& sql, Map&& map, const A&... args)
    -> Result<std::vector<typename std::invoke_result_t<Map&, const db::Statement&>::value_type>> {
  using Row = typename std::invoke_result_t<Map&, const db::Statement&>::value_type;
  auto lk = store.list_lock();
  auto st = lk->prepare(sql);
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(args...); !b) return fail(b.error());
  return db::collect_rows<Row>(*st, map);
}

// A page of a list whose order is `keys`, each descending, as an index holds them: with a
// cursor (its parameters `cursor`) the rows on the page's side of it by a row-value range,
// which lets SQLite seek into the index there instead of stepping over every row before it;
// towards newer rows the index is read upwards, oldest first (page_rows turns them round),
// so either end and either side of a row is one seek and `limit` steps.
std::string keyset_page(std::string head, std::initializer_list<const char*> keys, std::string_view cursor,
                        std::string_view limit, Towards towards) {
  const bool up = towards == Towards::newer;
  std::string names, order;
  for (const char* key : keys) {
    names += (names.empty() ? "" : ", ") + std::string(key);
    order += (order.empty() ? "" : ", ") + std::string(key) + (up ? " ASC" : " DESC");
  }
  if (!cursor.empty()) head += " AND (" + names + ") " + (up ? ">" : "<") + " (" + std::string(cursor) + ")";
  return head + " ORDER BY " + order + " LIMIT " + std::string(limit);
}

// The page's rows in the list's order, newest first, whichever way they were read.
template <class Map, class... A>
auto page_rows(const Store& store, const std::string& sql, Towards towards, Map&& map, const A&... args) {
  auto rows = query_summaries(store, sql, std::forward<Map>(map), args...);
  if (rows && towards == Towards::newer) std::ranges::reverse(*rows);
  return rows;
}

}  // namespace

const char* message_summary_columns() { return kSummaryColumns; }

namespace {

// The 13 columns uid ... thread_id, internal_date, starting at column `c`.
void read_from_uid(db::RowReader& r, int c, MessageSummary& m) {
  m.uid = r.u32(c);
  m.subject = r.text(c + 1);
  m.from_name = r.text(c + 2);
  m.from_email = r.text(c + 3);
  m.date = r.text(c + 4);
  m.seen = r.flag(c + 5);
  m.flagged = r.flag(c + 6);
  m.snippet = r.text(c + 7);
  m.size = r.u32(c + 8);
  m.has_attachments = r.flag(c + 9);
  m.message_id = r.text(c + 10);
  m.thread_id = r.text(c + 11);
  m.internal_date = r.text(c + 12);
}

}  // namespace

Result<MessageSummary> message_summary_from_row(const db::Statement& st) {
  db::RowReader r(st);
  MessageSummary m;
  m.account_id = r.text(0);
  m.folder = r.text(1);
  read_from_uid(r, 2, m);
  return r.finish(std::move(m));
}

Result<MessageSummary> folder_summary_from_row(const db::Statement& st, std::string_view account_id,
                                               std::string_view folder) {
  db::RowReader r(st);
  MessageSummary m;
  m.account_id = account_id;
  m.folder = folder;
  read_from_uid(r, 0, m);
  return r.finish(std::move(m));
}

Status upsert_headers(const Store& store, std::string_view account_id, std::string_view folder,
                      std::span<const MessageSummary> headers, const Store::FlagWatch* watch) {
  if (headers.empty()) return {};  // a re-sync that found no new mail: no transaction to commit
  auto lk = store.lock();
  CacheCommits relaxed(lk.conn());
  // Immediate: the rowids the insert will take are read before it, and no other writer
  // may come between.
  auto tx = db::Transaction::begin_immediate(lk.conn());
  if (!tx) return fail(tx.error());
  // Every failure below rolls the transaction back.
  // New rows above the index's reach are the filler's: calling the index's triggers for
  // each of them only to find that cost a third of the write. (Its updates never set a text
  // the index reads, so no update trigger runs either way.) Switched before the statement
  // is prepared, which compiles the triggers in or leaves them out.
  auto left = header_inserts_left_to_filler(lk.conn(), static_cast<int64_t>(headers.size()));
  if (!left) return fail(left.error());
  // Without triggers the folder's count is this write's to keep: the rows it inserts are the
  // ones above the largest rowid before it (an update keeps its row's rowid).
  std::optional<int64_t> largest_before;
  if (*left) {
    auto largest = largest_message_rowid(lk.conn());
    if (!largest) return fail(largest.error());
    largest_before = *largest;
  }
  // An update of a row the thread entries hold may give it another thread id, which their
  // trigger would follow: without triggers the entries of the rows it changes are made again.
  std::vector<uint32_t> rethreaded;
  if (*left) {
    auto taken = thread_rows_take_out(lk.conn(), account_id, folder, headers);
    if (!taken) return fail(taken.error());
    rethreaded = std::move(*taken);
  }
  {
    std::optional<db::TriggersOff> off;
    if (*left) off.emplace(lk.conn());
    auto st = lk->prepare(kUpsertSql);
    if (!st) return fail(st.error());
    for (const auto& h : headers) {
      st->reset();
      if (auto b = bind_header(*st, account_id, folder, h); !b) return fail(b.error());
      if (auto r = st->run(); !r) return fail(r.error());
    }
  }
  if (auto r = thread_rows_put_back(lk.conn(), account_id, folder, rethreaded); !r) return fail(r.error());
  if (largest_before)
    if (auto counted = count_rows_above(lk.conn(), account_id, folder, *largest_before); !counted)
      return fail(counted.error());
  if (auto put = put_back_marks(lk.conn(), store, account_id, folder, watch); !put) return put;
  return tx->commit();
}

Status reconcile_folder(const Store& store, std::string_view account_id, std::string_view folder,
                        std::span<const uint32_t> server_uids, bool complete) {
  if (server_uids.empty()) return delete_folder_local(store, account_id, folder);
  return drop_unlisted(store, account_id, folder, server_uids,
                       complete ? 0 : *std::min_element(server_uids.begin(), server_uids.end()));
}

Status drop_unlisted(const Store& store, std::string_view account_id, std::string_view folder,
                     std::span<const uint32_t> server_uids, uint32_t from_uid) {
  // The vanished rows are found here rather than by "uid NOT IN (…every listed uid…)":
  // SQLite parsed that list and built a table of it for each of the two tables, which
  // cost more than the whole header write, while usually nothing at all has vanished.
  const std::unordered_set<uint32_t> listed(server_uids.begin(), server_uids.end());
  for (const char* table : {"messages", "bodies"}) {
    // Read outside the writer's lock: a row this read does not see yet is one the server lists.
    std::vector<uint32_t> gone;
    {
      auto rd = store.read();
      auto st = rd->prepare(std::string("SELECT uid FROM ") + table + " WHERE " + kFolderWhere + " AND uid >= ?3");
      if (!st) return fail(st.error());
      if (auto b = st->bind_all(account_id, folder, int64_t{from_uid}); !b) return fail(b.error());
      auto uids = db::collect_rows<uint32_t>(*st, [](const db::Statement& row) {
        db::RowReader r(row);
        uint32_t uid = r.u32(0);
        return r.finish(uid);
      });
      if (!uids) return fail(uids.error());
      gone = std::move(*uids);
    }
    std::erase_if(gone, [&](uint32_t uid) { return listed.contains(uid); });
    // The mail another client deleted may be a hundred thousand rows.
    if (auto st = delete_uids_in_batches(store, table, account_id, folder, gone); !st) return st;
  }
  return {};
}

Result<bool> keep_uid_validity(const Store& store, std::string_view account_id, std::string_view folder,
                               uint32_t uid_validity) {
  if (uid_validity == 0) return false;
  const auto kept_now = [&]() -> Result<std::optional<int64_t>> {
    auto lk = store.lock();
    auto st = lk->prepare("SELECT uid_validity FROM folder_validity WHERE account_id=?1 AND folder=?2");
    if (!st) return fail(st.error());
    if (auto b = st->bind_all(account_id, folder); !b) return fail(b.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    return *row ? std::optional<int64_t>(st->int64(0)) : std::nullopt;
  };
  auto kept_before = kept_now();
  if (!kept_before) return fail(kept_before.error());
  // The same one as kept: nothing to write, and no commit to wait for at every re-sync.
  if (*kept_before == static_cast<int64_t>(uid_validity)) return false;
  // Another one: the folder's UIDs name other messages now, and its rows leave first, in the
  // batches every other write may go between (delete_folder_local). Should the program stop
  // before the new one is kept, the next sync finds the old one still and drops the rest.
  const bool dropped = kept_before->has_value();
  if (dropped)
    if (auto gone = delete_folder_local(store, account_id, folder); !gone) return fail(gone.error());
  auto lk = store.lock();
  CacheCommits relaxed(lk.conn());
  auto kept = lk->execute(
      "INSERT INTO folder_validity (account_id, folder, uid_validity) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(account_id, folder) DO UPDATE SET uid_validity=excluded.uid_validity, highest_modseq=0",
      account_id, folder, static_cast<int64_t>(uid_validity));
  if (!kept) return fail(kept.error());
  return dropped;
}

Status update_flags(const Store& store, std::string_view account_id, std::string_view folder,
                    std::span<const CachedFlags> flags, const Store::FlagWatch* watch) {
  if (flags.empty()) return {};
  auto lk = store.lock();
  // The folder's flags are read in one pass and only the rows that differ are written: a
  // re-sync brings the flags of every cached row, and nearly all of them are unchanged; a
  // statement for each row cost several times the read.
  std::unordered_map<uint32_t, std::pair<bool, bool>> held;
  {
    auto st = lk->prepare("SELECT uid, seen, flagged FROM messages WHERE " + std::string(kFolderWhere));
    if (!st) return fail(st.error());
    if (auto b = st->bind_all(account_id, folder); !b) return fail(b.error());
    for (;;) {
      auto row = st->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      held[static_cast<uint32_t>(st->int64(0))] = {st->int64(1) != 0, st->int64(2) != 0};
    }
  }
  std::vector<const CachedFlags*> changed;
  for (const CachedFlags& f : flags) {
    auto at = held.find(f.uid);
    if (at != held.end() && at->second != std::pair(f.seen, f.flagged)) changed.push_back(&f);
  }
  if (changed.empty()) return {};
  CacheCommits relaxed(lk.conn());
  auto tx = db::Transaction::begin(lk.conn());
  if (!tx) return fail(tx.error());
  auto st = lk->prepare("UPDATE messages SET seen=?4, flagged=?5 WHERE account_id=?1 AND folder=?2 AND uid=?3");
  if (!st) return fail(st.error());
  for (const CachedFlags* f : changed) {
    st->reset();
    if (auto b = st->bind_all(account_id, folder, f->uid, f->seen, f->flagged); !b) return fail(b.error());
    if (auto r = st->run(); !r) return fail(r.error());
  }
  if (auto put = put_back_marks(lk.conn(), store, account_id, folder, watch); !put) return put;
  return tx->commit();
}

Result<uint32_t> kept_uid_validity(const Store& store, std::string_view account_id, std::string_view folder) {
  auto kept = kept_folder_state(store, account_id, folder);
  if (!kept) return fail(kept.error());
  return kept->uid_validity;
}

Result<std::optional<uint32_t>> lowest_cached_uid(const Store& store, std::string_view account_id,
                                                  std::string_view folder) {
  auto lk = store.list_lock();
  auto st = lk->prepare("SELECT uid FROM messages WHERE account_id=?1 AND folder=?2 ORDER BY uid LIMIT 1");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(account_id, folder); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<uint32_t>{};
  db::RowReader r(*st);
  std::optional<uint32_t> uid = r.u32(0);
  return r.finish(uid);
}

Status delete_folder_local(const Store& store, std::string_view account_id, std::string_view folder) {
  for (const char* table : {"messages", "bodies"})
    if (auto gone = delete_in_batches(store, table, kFolderWhere, account_id, folder); !gone) return gone;
  return {};
}

Status delete_uids(const Store& store, std::string_view account_id, std::string_view folder,
                   std::span<const uint32_t> uids) {
  for (const char* table : {"messages", "bodies"})
    if (auto st = delete_uids_in_batches(store, table, account_id, folder, uids); !st) return st;
  return {};
}

Status set_flag_for_uids(const Store& store, std::string_view account_id, std::string_view folder,
                         std::span<const uint32_t> uids, std::string_view flag, bool value) {
  if (uids.empty()) return {};
  const char* column = flag == "flagged" ? "flagged" : "seen";
  std::string sql = std::string("UPDATE messages SET ") + column + "=?3 WHERE " + kFolderWhere + " AND uid IN (" +
                    uid_list(uids) + ")";
  auto lk = store.lock();
  CacheCommits relaxed(lk.conn());  // the flags the server was given: its next sync brings them again
  if (auto st = db::done(lk->execute(sql, account_id, folder, value)); !st) return st;
  store.flag_marks().mark(account_id, folder, uids, column, value);
  return {};
}

Status set_seen_local(const Store& store, std::string_view account_id, std::string_view folder, uint32_t uid,
                      bool seen) {
  auto lk = store.lock();
  CacheCommits relaxed(lk.conn());
  if (auto st = db::done(lk->execute("UPDATE messages SET seen=?4 WHERE account_id=?1 AND folder=?2 AND uid=?3",
                                     account_id, folder, uid, seen));
      !st)
    return st;
  store.flag_marks().mark(account_id, folder, std::span(&uid, 1), "seen", seen);
  return {};
}

Result<std::optional<std::string>> mark_seen_local(const Store& store, std::string_view account_id,
                                                   std::string_view folder, uint32_t uid) {
  auto lk = store.lock();
  CacheCommits relaxed(lk.conn());
  auto st = lk->prepare("UPDATE messages SET seen=1 WHERE account_id=?1 AND folder=?2 AND uid=?3 RETURNING from_email");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(account_id, folder, uid); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return std::nullopt;
  std::string sender = st->text(0);
  if (auto done = st->run(); !done) return fail(done.error());
  store.flag_marks().mark(account_id, folder, std::span(&uid, 1), "seen", true);
  return sender;
}

Result<std::vector<MessageSummary>> folder_messages(const Store& store, std::string_view account_id,
                                                    std::string_view folder, uint32_t limit,
                                                    const std::optional<ListCursor>& after) {
  return folder_page(store, account_id, folder, limit, ListPage<ListCursor>{Towards::older, after});
}

Result<std::vector<MessageSummary>> folder_page(const Store& store, std::string_view account_id,
                                                std::string_view folder, uint32_t limit,
                                                const ListPage<ListCursor>& page) {
  const auto row = [&](const db::Statement& st) { return folder_summary_from_row(st, account_id, folder); };
  const std::string sql = folder_messages_statement(page.from.has_value(), page.towards);
  if (page.from)
    return page_rows(store, sql, page.towards, row, account_id, folder, limit, page.from->date, page.from->uid);
  return page_rows(store, sql, page.towards, row, account_id, folder, limit);
}

std::string folder_messages_statement(bool from_row, Towards towards) {
  return keyset_page(std::string("SELECT ") + kFolderColumns + " FROM messages WHERE account_id=?1 AND folder=?2",
                     {"date", "uid"}, from_row ? "?4, ?5" : "", "?3", towards);
}

Result<std::vector<ThreadedRow>> folder_page_threads(const Store& store, std::string_view account_id,
                                                     std::string_view folder, uint32_t limit,
                                                     const ListPage<ListCursor>& page) {
  const auto row = [&](const db::Statement& st) -> Result<ThreadedRow> {
    db::RowReader r(st);
    ThreadedRow out;
    out.m.account_id = account_id;
    out.m.folder = folder;
    read_from_uid(r, 0, out.m);
    return r.finish(std::move(out));
  };
  auto lk = store.list_lock();
  // The page and its facts in one read: a batch of the filler committed between them would
  // count its rows twice or not at all.
  auto tx = db::Transaction::begin(lk.conn());
  if (!tx) return fail(tx.error());
  auto st = lk->prepare(folder_messages_statement(page.from.has_value(), page.towards));
  if (!st) return fail(st.error());
  Status bound = page.from ? st->bind_all(account_id, folder, limit, page.from->date, page.from->uid)
                           : st->bind_all(account_id, folder, limit);
  if (!bound) return fail(bound.error());
  auto rows = db::collect_rows<ThreadedRow>(*st, row);
  if (!rows) return fail(rows.error());
  st = db::Statement();
  if (auto facts = thread_facts_of(lk.conn(), store.unfilled_threads(), account_id, folder, *rows); !facts)
    return fail(facts.error());
  if (auto done = tx->commit(); !done) return fail(done.error());
  if (page.towards == Towards::newer) std::ranges::reverse(*rows);
  return rows;
}

Result<std::vector<ThreadedRow>> folder_rows_threads(const Store& store, std::string_view account_id,
                                                     std::string_view folder, std::span<const MessageSummary> rows) {
  std::vector<ThreadedRow> out;
  out.reserve(rows.size());
  for (const MessageSummary& m : rows) out.push_back(ThreadedRow{m, {}});
  auto lk = store.list_lock();
  // The facts in one read, as a page's: a batch of the filler between two of their
  // statements would count its rows twice or not at all.
  auto tx = db::Transaction::begin(lk.conn());
  if (!tx) return fail(tx.error());
  if (auto facts = thread_facts_of(lk.conn(), store.unfilled_threads(), account_id, folder, out); !facts)
    return fail(facts.error());
  if (auto done = tx->commit(); !done) return fail(done.error());
  return out;
}

Result<std::vector<MessageSummary>> folder_thread_members(const Store& store, std::string_view account_id,
                                                          std::string_view folder, std::string_view thread_id) {
  auto lk = store.list_lock();
  return thread_members_of(lk.conn(), store.unfilled_threads(), account_id, folder, thread_id);
}

Result<uint64_t> folder_message_count(const Store& store, std::string_view account_id, std::string_view folder) {
  // Kept by the store for every (account, folder) its rows have: counting a million index
  // entries took some hundreds of milliseconds. No row: the folder never had one.
  auto rd = store.read();
  auto st = rd->prepare("SELECT n FROM folder_counts WHERE account_id=?1 AND folder=?2");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(account_id, folder); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return uint64_t{0};
  db::RowReader r(*st);
  const int64_t n = r.int64(0);
  if (auto ok = r.finish(n); !ok) return fail(ok.error());
  return static_cast<uint64_t>(std::max<int64_t>(n, 0));
}

Result<std::vector<uint32_t>> newest_uids(const Store& store, std::string_view account_id, std::string_view folder,
                                          uint32_t limit) {
  // Read in pages on the lists' connection, its lock taken for each page alone: a folder
  // of 300,000 rows would otherwise keep a list of another folder waiting for the whole
  // read, and a write never waits for it. Each page goes on
  // below the last (date, uid) of the one before, as the index orders them, so a row
  // written between two pages is missed or seen once, never twice; the caller takes the
  // set as what the cache held about then.
  std::vector<uint32_t> out;
  std::optional<std::pair<std::string, uint32_t>> after;
  while (out.size() < limit) {
    const auto page = static_cast<uint32_t>(std::min<std::size_t>(kUidPage, limit - out.size()));
    auto lk = store.list_lock();
    auto st = lk->prepare(newest_uids_statement(after.has_value()));
    if (!st) return fail(st.error());
    auto bound = after ? st->bind_all(account_id, folder, page, after->first, after->second)
                       : st->bind_all(account_id, folder, page);
    if (!bound) return fail(bound.error());
    uint32_t got = 0;
    for (;; ++got) {
      auto more = st->step();
      if (!more) return fail(more.error());
      if (!*more) break;
      db::RowReader r(*st);
      std::string date = r.text(0);
      uint32_t uid = r.u32(1);
      if (auto ok = r.finish(uid); !ok) return fail(ok.error());
      out.push_back(uid);
      if (got + 1 == page) after.emplace(std::move(date), uid);
    }
    if (got < page) break;
  }
  return out;
}

std::string newest_uids_statement(bool after) {
  return std::string("SELECT date, uid FROM messages WHERE account_id=?1 AND folder=?2") +
         (after ? " AND (date, uid) < (?4, ?5)" : "") + " ORDER BY date DESC, uid DESC LIMIT ?3";
}

Result<std::optional<MessageSummary>> cached_message(const Store& store, std::string_view account_id,
                                                     std::string_view folder, uint32_t uid) {
  auto rows = query_summaries(
      store,
      "SELECT uid,subject,from_name,from_email,date,seen,flagged,snippet,size,has_attachments,message_id,"
      "thread_id,internal_date FROM messages WHERE account_id=?1 AND folder=?2 AND uid=?3",
      [&](const db::Statement& st) { return folder_summary_from_row(st, account_id, folder); }, account_id, folder,
      uid);
  if (!rows) return fail(rows.error());
  if (rows->empty()) return std::optional<MessageSummary>();
  return std::optional<MessageSummary>(std::move(rows->front()));
}

Result<std::vector<MessageSummary>> inbox_or_flagged_messages(const Store& store, uint32_t limit, bool flagged_only,
                                                              const std::optional<InboxCursor>& after) {
  if (!flagged_only) return inbox_page(store, limit, ListPage<InboxCursor>{Towards::older, after});
  return query_summaries(store, inbox_or_flagged_statement(true), message_summary_from_row, limit);
}

Result<std::vector<MessageSummary>> inbox_page(const Store& store, uint32_t limit, const ListPage<InboxCursor>& page) {
  const std::string sql = inbox_or_flagged_statement(false, page.from.has_value(), page.towards);
  if (page.from)
    return page_rows(store, sql, page.towards, message_summary_from_row, limit, page.from->date, page.from->account_id,
                     page.from->uid);
  return page_rows(store, sql, page.towards, message_summary_from_row, limit);
}

std::string inbox_or_flagged_statement(bool flagged_only, bool from_row, Towards towards) {
  // The WHERE terms are written exactly as the partial indexes idx_messages_inbox_newest
  // and idx_messages_flagged_date state theirs, so SQLite can serve the list from them.
  if (flagged_only)
    return std::string("SELECT ") + kSummaryColumns + " FROM messages WHERE flagged=1 ORDER BY date DESC LIMIT ?1";
  return keyset_page(std::string("SELECT ") + kSummaryColumns + " FROM messages WHERE folder='INBOX'",
                     {"date", "account_id", "uid"}, from_row ? "?2, ?3, ?4" : "", "?1", towards);
}

}  // namespace tarvion
