#include "store/search_index.hpp"

#include <sqlite3.h>

#include <algorithm>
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

// The folded header texts of a message row, and the document of a body row (X stands
// for new., old. or the table itself).
constexpr const char* kHeaderDoc = "hladanie_fold(X.subject,X.snippet,X.from_name,X.from_email)";
constexpr const char* kBodyDoc = "hladanie_fold(X.text,X.html,X.att_names)";

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

std::string doc_of(const char* doc, std::string_view row) { return replace_all(doc, "X.", std::string(row) + "."); }

// The body rows the index covers: filled in already, or written after the index was made.
std::string covered(std::string_view rowid) {
  std::string r(rowid);
  return "(" + r + " > (SELECT hranica FROM hladanie_stav WHERE tabulka='bodies') OR " + r +
         " <= (SELECT hotovo FROM hladanie_stav WHERE tabulka='bodies'))";
}

std::string header_schema() {
  std::string set = std::string("UPDATE messages SET hladat=") + doc_of(kHeaderDoc, "new") + " WHERE rowid=new.rowid;";
  // Newest first over all accounts: a search with many hits reads the rows in date order
  // and stops at its limit instead of checking and sorting every hit.
  return "CREATE INDEX IF NOT EXISTS hladanie_messages_date ON messages(date DESC);"
         "CREATE TRIGGER IF NOT EXISTS hladanie_messages_ai AFTER INSERT ON messages BEGIN " + set + " END;"
         "CREATE TRIGGER IF NOT EXISTS hladanie_messages_au AFTER UPDATE OF subject,snippet,from_name,from_email "
         "ON messages BEGIN " + set + " END;";
}

std::string body_schema() {
  std::string add = std::string("INSERT INTO hladanie_tela(rowid,doc) VALUES (new.rowid,") + doc_of(kBodyDoc, "new") + ");";
  std::string remove = std::string("INSERT INTO hladanie_tela(hladanie_tela,rowid,doc) VALUES ('delete',old.rowid,") +
                       doc_of(kBodyDoc, "old") + ");";
  return "CREATE VIRTUAL TABLE IF NOT EXISTS hladanie_tela USING fts5(doc, content='', tokenize='trigram', "
         "detail=none);"
         "CREATE TRIGGER IF NOT EXISTS hladanie_tela_ai AFTER INSERT ON bodies WHEN " + covered("new.rowid") +
         " BEGIN " + add + " END;"
         "CREATE TRIGGER IF NOT EXISTS hladanie_tela_ad AFTER DELETE ON bodies WHEN " + covered("old.rowid") +
         " BEGIN " + remove + " END;"
         "CREATE TRIGGER IF NOT EXISTS hladanie_tela_au AFTER UPDATE OF text,html,att_names ON bodies WHEN " +
         covered("old.rowid") + " BEGIN " + remove + add + " END;";
}

// What the filler works through: the folded header texts of the older message rows and
// the documents of the older bodies.
struct Filled {
  const char* table;
  const char* reset;  // forgets what a stale index holds
  const char* fill;   // ?1 < rowid <= ?2
  int64_t batch;      // rows per batch: a few milliseconds of folding under the lock
};
const Filled kFilled[] = {
    {"messages", "UPDATE messages SET hladat=NULL",
     "UPDATE messages SET hladat=hladanie_fold(subject,snippet,from_name,from_email) WHERE rowid > ?1 AND "
     "rowid <= ?2 AND hladat IS NULL",
     2000},
    {"bodies", "INSERT INTO hladanie_tela(hladanie_tela) VALUES ('delete-all')",
     "INSERT INTO hladanie_tela(rowid,doc) SELECT rowid,hladanie_fold(text,html,att_names) FROM bodies WHERE "
     "rowid > ?1 AND rowid <= ?2",
     8},
};

// A new or stale index starts over: everything present now is left to the filler.
Status start_over_if_needed(db::Connection& c, const Filled& t) {
  auto st = c.prepare("SELECT verzia FROM hladanie_stav WHERE tabulka=?1");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, t.table); !b) return b;
  auto row = st->step();
  if (!row) return fail(row.error());
  if (*row && st->int64(0) == kSearchIndexVersion) return {};
  if (*row) {
    if (auto r = c.exec_batch(t.reset); !r) return r;
  }
  auto r = c.execute(std::string("INSERT OR REPLACE INTO hladanie_stav (tabulka,hranica,hotovo,verzia) SELECT ?1,"
                                 "COALESCE(MAX(rowid),0),0,?2 FROM ") + t.table,
                     t.table, kSearchIndexVersion);
  if (!r) return fail(r.error());
  return {};
}

struct Progress {
  int64_t hranica = 0;
  int64_t hotovo = 0;
};

Result<Progress> progress_of(db::Connection& c, const Filled& t) {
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
    if (r = c.exec_batch(header_schema() + body_schema()); !r) return r;
    for (const auto& t : kFilled)
      if (r = start_over_if_needed(c, t); !r) return r;
    return {};
  }();
  if (!body) {
    (void)c.exec_batch("ROLLBACK");
    return body;
  }
  return c.exec_batch("COMMIT");
}

Result<bool> search_index_ready(db::Connection& c) {
  for (const auto& t : kFilled) {
    auto p = progress_of(c, t);
    if (!p) return fail(p.error());
    if (p->hotovo < p->hranica) return false;
  }
  return true;
}

Result<bool> search_index_fill_step(const Store& store) {
  auto lk = store.lock();
  for (const auto& t : kFilled) {
    auto tx = db::Transaction::begin(lk.conn());
    if (!tx) return fail(tx.error());
    auto p = progress_of(lk.conn(), t);
    if (!p) return fail(p.error());
    if (p->hotovo >= p->hranica) continue;
    int64_t upto = std::min(p->hranica, p->hotovo + t.batch);
    auto r = lk->execute(t.fill, p->hotovo, upto);
    if (!r) return fail(r.error());
    r = lk->execute("UPDATE hladanie_stav SET hotovo=?2 WHERE tabulka=?1", t.table, upto);
    if (!r) return fail(r.error());
    if (auto c = tx->commit(); !c) return fail(c.error());
    return search_index_ready(lk.conn());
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
