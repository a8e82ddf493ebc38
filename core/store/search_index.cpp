#include "store/search_index.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/utf8.hpp"
#include "store/bezdia.hpp"
#include "store/store.hpp"

namespace tarvion {

namespace {

void fold_join_callback(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string out;
  for (int i = 0; i < argc; ++i) {
    if (i) out += '\n';
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
    if (!p) continue;
    std::string_view text(p, static_cast<size_t>(sqlite3_value_bytes(argv[i])));
    out += bezdia_fold(utf8_lossy(text));
  }
  sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// One indexed table: its FTS table, the texts of its documents, the batch of the filler.
// A deferred table's new rows are left to the filler (its `hranica` is the largest
// rowid there can be, so the triggers touch only rows up to `hotovo`).
struct Indexed {
  const char* table;
  const char* fts;
  const char* columns;  // the texts, in document order
  int64_t batch;        // rows per batch: a few milliseconds of folding under the lock
  bool deferred;
};
constexpr Indexed kIndexed[] = {
    {"messages", "hladanie_hlavicky", "subject,snippet,from_name,from_email", 250, true},
    {"bodies", "hladanie_tela", "text,html,att_names", 4, false},
};
constexpr int64_t kNoBoundary = INT64_MAX;

// hladanie_fold(P.a,P.b,…) of the row P (new, old, or the table itself).
std::string doc_of(const Indexed& t, std::string_view row) {
  return "hladanie_fold(" + std::string(row) + "." + replace_all(t.columns, ",", "," + std::string(row) + ".") + ")";
}

// The rows the index covers: filled in already, or written after the index was made.
std::string covered(const Indexed& t, std::string_view rowid) {
  std::string r(rowid), state = std::string(" FROM hladanie_stav WHERE tabulka='") + t.table + "')";
  return "(" + r + " > (SELECT hranica" + state + " OR " + r + " <= (SELECT hotovo" + state + ")";
}

std::string schema_of(const Indexed& t) {
  std::string fts = t.fts, table = t.table;
  std::string add = "INSERT INTO " + fts + "(rowid,doc) VALUES (new.rowid," + doc_of(t, "new") + ");";
  std::string remove = "INSERT INTO " + fts + "(" + fts + ",rowid,doc) VALUES ('delete',old.rowid," +
                       doc_of(t, "old") + ");";
  return "CREATE VIRTUAL TABLE IF NOT EXISTS " + fts +
         " USING fts5(doc, content='', tokenize='trigram', detail=none);"
         "CREATE TRIGGER IF NOT EXISTS " + fts + "_ai AFTER INSERT ON " + table + " WHEN " + covered(t, "new.rowid") +
         " BEGIN " + add + " END;"
         "CREATE TRIGGER IF NOT EXISTS " + fts + "_ad AFTER DELETE ON " + table + " WHEN " + covered(t, "old.rowid") +
         " BEGIN " + remove + " END;"
         "CREATE TRIGGER IF NOT EXISTS " + fts + "_au AFTER UPDATE OF " + t.columns + " ON " + table + " WHEN " +
         covered(t, "old.rowid") + " BEGIN " + remove + add + " END;";
}

// A new or stale index starts over: everything present now is left to the filler.
Status start_over_if_needed(db::Connection& c, const Indexed& t) {
  auto st = c.prepare("SELECT verzia FROM hladanie_stav WHERE tabulka=?1");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, t.table); !b) return b;
  auto row = st->step();
  if (!row) return fail(row.error());
  if (*row && st->int64(0) == kSearchIndexVersion) return {};
  std::string fts = t.fts;
  if (*row) {
    if (auto r = c.exec_batch("INSERT INTO " + fts + "(" + fts + ") VALUES ('delete-all')"); !r) return r;
  }
  auto r = c.execute(std::string("INSERT OR REPLACE INTO hladanie_stav (tabulka,hranica,hotovo,verzia) SELECT ?1,"
                                 "CASE WHEN ?3 THEN ?4 ELSE COALESCE(MAX(rowid),0) END,0,?2 FROM ") + t.table,
                     t.table, kSearchIndexVersion, t.deferred, kNoBoundary);
  if (!r) return fail(r.error());
  return {};
}

struct Progress {
  int64_t hranica = 0;
  int64_t hotovo = 0;
};

Result<Progress> progress_of(db::Connection& c, const Indexed& t) {
  auto st = c.prepare("SELECT hranica,hotovo FROM hladanie_stav WHERE tabulka=?1");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, t.table); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(db_error("search index state is missing", SQLITE_CORRUPT));
  return Progress{st->int64(0), st->int64(1)};
}

}  // namespace

Status register_search_fold(sqlite3* db) {
  int rc = sqlite3_create_function_v2(db, "hladanie_fold", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      &fold_join_callback, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(db::error_of(db, rc));
  return {};
}

Status setup_search_index(db::Connection& c) {
  if (auto r = c.exec_batch("PRAGMA recursive_triggers=ON"); !r) return r;
  if (auto r = c.exec_batch("BEGIN IMMEDIATE"); !r) return r;
  auto body = [&]() -> Status {
    auto r = c.exec_batch(
        "CREATE TABLE IF NOT EXISTS hladanie_stav (tabulka TEXT PRIMARY KEY, hranica INTEGER NOT NULL, "
        "hotovo INTEGER NOT NULL, verzia INTEGER NOT NULL)");
    if (!r) return r;
    // Newest first over all accounts: a search with many candidates walks the rows in
    // date order and stops at its limit instead of checking and sorting every one.
    if (r = c.exec_batch("CREATE INDEX IF NOT EXISTS hladanie_messages_date ON messages(date DESC)"); !r) return r;
    for (const auto& t : kIndexed) {
      if (r = c.exec_batch(schema_of(t)); !r) return r;
      if (r = start_over_if_needed(c, t); !r) return r;
    }
    return {};
  }();
  if (!body) {
    (void)c.exec_batch("ROLLBACK");
    return body;
  }
  return c.exec_batch("COMMIT");
}

Result<bool> search_index_ready(db::Connection& c) {
  for (const auto& t : kIndexed) {
    if (t.deferred) continue;
    auto p = progress_of(c, t);
    if (!p) return fail(p.error());
    if (p->hotovo < p->hranica) return false;
  }
  return true;
}

Result<int64_t> headers_indexed_upto(db::Connection& c) {
  auto p = progress_of(c, kIndexed[0]);
  if (!p) return fail(p.error());
  return p->hotovo;
}

Result<bool> search_index_fill_step(const Store& store) {
  auto lk = store.lock();
  for (const auto& t : kIndexed) {
    auto tx = db::Transaction::begin_immediate(lk.conn());
    if (!tx) return fail(tx.error());
    auto p = progress_of(lk.conn(), t);
    if (!p) return fail(p.error());
    int64_t end = p->hranica;
    if (t.deferred) {
      auto st = lk->prepare(std::string("SELECT COALESCE(MAX(rowid),0) FROM ") + t.table);
      if (!st) return fail(st.error());
      auto row = st->step();
      if (!row) return fail(row.error());
      end = st->int64(0);
    }
    if (p->hotovo >= end) continue;
    int64_t upto = std::min(end, p->hotovo + t.batch);
    std::string fts = t.fts;
    auto r = lk->execute("INSERT INTO " + fts + "(rowid,doc) SELECT rowid," + doc_of(t, t.table) + " FROM " +
                             t.table + " WHERE rowid > ?1 AND rowid <= ?2",
                         p->hotovo, upto);
    if (!r) return fail(r.error());
    r = lk->execute("UPDATE hladanie_stav SET hotovo=?2 WHERE tabulka=?1", t.table, upto);
    if (!r) return fail(r.error());
    if (auto c = tx->commit(); !c) return fail(c.error());
    return false;
  }
  return true;
}

std::optional<std::string> trigram_query(std::string_view folded) {
  std::string query;
  std::vector<std::string_view> chars;  // the characters of the current literal part
  auto flush = [&] {
    for (size_t i = 0; i + 3 <= chars.size(); ++i) {
      std::string_view tri(chars[i].data(), static_cast<size_t>(chars[i + 2].data() + chars[i + 2].size() -
                                                                chars[i].data()));
      if (!query.empty()) query += " AND ";
      query += '"';
      query += replace_all(std::string(tri), "\"", "\"\"");
      query += '"';
    }
    chars.clear();
  };
  for (size_t i = 0; i < folded.size();) {
    size_t at = i;
    utf8_next(folded, i);
    std::string_view ch = folded.substr(at, i - at);
    if (ch == "%" || ch == "_") {
      flush();
    } else {
      chars.push_back(ch);
    }
  }
  flush();
  if (query.empty()) return std::nullopt;
  return query;
}

}  // namespace tarvion
