#include "store/search_index.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "base/utf8.hpp"
#include "store/bezdia.hpp"
#include "store/cache_commits.hpp"
#include "store/place_watch.hpp"
#include "store/search_word_docs.hpp"
#include "store/store.hpp"
#include "store/thread_rows.hpp"

namespace tarvion {

namespace {

// A character or a pair of them as one number: the code points (21 bits each) and a flag.
constexpr uint64_t kPairFlag = uint64_t{1} << 63;

uint32_t lowered(uint32_t cp) { return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp; }

// The code points of one literal run of folded text (malformed bytes as U+FFFD).
std::vector<uint32_t> code_points(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) out.push_back(lowered(utf8_next(text, i)));
  return out;
}

// The distinct keys of a document: open addressing over a power-of-two table (a text of
// 100 KB holds some 200,000 keys but only a few hundred distinct ones, so sorting them all
// cost more than everything else of the document).
class KeySet {
 public:
  void add(uint64_t key) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = mix(key) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == key + 1) return;
      if (slots_[i] == 0) {
        slots_[i] = key + 1;  // 0 marks an empty slot; no key is all ones
        ++used_;
        return;
      }
    }
  }
  std::vector<uint64_t> sorted() const {
    std::vector<uint64_t> out;
    out.reserve(used_);
    for (uint64_t s : slots_)
      if (s) out.push_back(s - 1);
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  static size_t mix(uint64_t k) { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> 20); }
  void grow() {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    used_ = 0;
    for (uint64_t s : old)
      if (s) add(s - 1);
  }
  std::vector<uint64_t> slots_;
  size_t used_ = 0;
};

void add_pair_keys(std::string_view folded, KeySet& keys) {
  uint32_t prev = 0;
  bool first = true;
  for (size_t i = 0; i < folded.size();) {
    uint32_t cp = lowered(utf8_next(folded, i));
    keys.add(cp);
    if (!first) keys.add(kPairFlag | (uint64_t{prev} << 21) | cp);
    prev = cp;
    first = false;
  }
}

// Lower-case hex digits of v, no leading zeros ("%x"): written by hand, as formatting
// each of a body's thousands of keys was a tenth of making its document.
void append_hex(std::string& out, uint32_t v) {
  char buf[8];
  size_t n = 0;
  do {
    buf[n++] = "0123456789abcdef"[v & 0xF];
    v >>= 4;
  } while (v);
  while (n) out += buf[--n];
}

void append_pair_word(std::string& out, uint64_t key) {
  if (!(key & kPairFlag)) {
    out += 'u';
    append_hex(out, static_cast<uint32_t>(key));
    return;
  }
  out += 'b';
  append_hex(out, static_cast<uint32_t>((key >> 21) & 0x1FFFFF));
  out += 'x';
  append_hex(out, static_cast<uint32_t>(key & 0x1FFFFF));
}

// One text folded as the search compares it: up to its first NUL (where LIKE stops
// reading a text), malformed UTF-8 as U+FFFD (bezdia decodes it so itself), NULL as empty.
std::string folded_text(const unsigned char* p, int bytes) {
  if (!p) return {};
  std::string_view text(reinterpret_cast<const char*>(p), static_cast<size_t>(bytes));
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  return bezdia_fold(text);
}

// The documents of one row, from its texts folded once (folded_text), in the order of the
// indexed table's columns. The SQL functions the triggers call and the filler both make
// them here, so a row indexed either way holds the same documents.
using DocumentOf = std::string (*)(std::span<const std::string> folded);

// hladanie_fold: the texts joined by line feeds.
std::string joined_doc(std::span<const std::string> folded) {
  std::string out;
  for (size_t i = 0; i < folded.size(); ++i) {
    if (i) out += '\n';
    out += folded[i];
  }
  return out;
}

// hladanie_dvojice: the distinct characters and pairs of neighbouring characters of each
// text, ASCII letters lowered as LIKE compares them, as words of letters and digits: "u" +
// hex code point for a character, "b" + hex + "x" + hex for a pair. Pairs never span two
// texts (the statement matches each text on its own).
std::string pairs_doc(std::span<const std::string> folded) {
  KeySet seen;
  for (const std::string& text : folded) add_pair_keys(text, seen);
  std::string out;
  for (uint64_t k : seen.sorted()) {
    if (!out.empty()) out += ' ';
    append_pair_word(out, k);
  }
  return out;
}

// hladanie_slova: the word pieces (search_word_docs.hpp) of the texts.
std::string words_doc(std::span<const std::string> folded) {
  std::string joined;
  for (const std::string& text : folded) {
    joined += '\n';
    joined += text;
  }
  return word_pieces(joined);
}

template <DocumentOf Make>
void document_callback(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::vector<std::string> folded;
  folded.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    const unsigned char* text = sqlite3_value_text(argv[i]);  // before its length, as SQLite asks
    folded.push_back(folded_text(text, sqlite3_value_bytes(argv[i])));
  }
  std::string out = Make(folded);
  sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// One FTS table of an indexed table: the SQL function making its document and what it
// makes it by, the table's options.
struct Document {
  const char* fts;
  const char* fn;
  DocumentOf make;
  const char* options;
};
constexpr Document kNoDocument = {nullptr, nullptr, nullptr, nullptr};

// One part of the index over a table, with its own row of the filler's state and its own
// version: its FTS tables, the texts of its documents, the batch of the filler. The word
// tables are a part of their own, so that a cache whose trigram tables are whole gets only
// them filled. A deferred table's new rows are left to the filler (its `hranica` is the
// largest rowid there can be, so the triggers touch only rows up to `hotovo`).
struct Indexed {
  const char* state;  // tabulka in hladanie_stav
  const char* table;
  Document documents[2];  // the second may be kNoDocument
  const char* columns;    // the texts, in document order
  int64_t batch;          // rows per batch at most
  bool deferred;
  int version;
};
// The trigrams as written: the documents are folded already, and the tokenizer's own
// folding (final sigma as sigma, long s as s) would find what the search's comparison
// does not.
constexpr const char* kTrigrams = "tokenize='trigram case_sensitive 1', detail=full";
constexpr const char* kAsciiWords = "tokenize='ascii', detail=none";
// The pieces' first one to four characters kept as entries of their own: a short word is
// then one entry to read, where a prefix query without them merges the entries of every
// piece it begins.
constexpr const char* kPrefixedWords = "tokenize='ascii', detail=none, prefix='1 2 3 4'";
constexpr const char* kHeaderTexts = "subject,snippet,from_name,from_email";
constexpr const char* kBodyTexts = "text,html,att_names";
constexpr Indexed kIndexed[] = {
    {"messages",
     "messages",
     {{"hladanie_hlavicky", "hladanie_fold", joined_doc, kTrigrams},
      {"hladanie_hlavicky_dvojice", "hladanie_dvojice", pairs_doc, kAsciiWords}},
     kHeaderTexts,
     250,
     true,
     kSearchIndexVersion},
    {"bodies",
     "bodies",
     {{"hladanie_tela", "hladanie_fold", joined_doc, kTrigrams},
      {"hladanie_tela_dvojice", "hladanie_dvojice", pairs_doc, kAsciiWords}},
     kBodyTexts,
     64,
     true,
     kSearchIndexVersion},
    {"messages_slova",
     "messages",
     {{"hladanie_hlavicky_slova", "hladanie_slova", words_doc, kPrefixedWords}, kNoDocument},
     kHeaderTexts,
     250,
     true,
     kWordIndexVersion},
    {"bodies_slova",
     "bodies",
     {{"hladanie_tela_slova", "hladanie_slova", words_doc, kPrefixedWords}, kNoDocument},
     kBodyTexts,
     64,
     true,
     kWordIndexVersion},
};
constexpr const Indexed& kHeaderTrigrams = kIndexed[0];
constexpr const Indexed& kBodyTrigrams = kIndexed[1];
constexpr const Indexed& kHeaderWords = kIndexed[2];
constexpr const Indexed& kBodyWords = kIndexed[3];
// A batch ends once its texts reach this many bytes (its first row is taken whatever its
// size): folding and tokenizing cost by the byte, so a batch of a few milliseconds under
// the lock is one of bytes. Four rows a batch held a write back for hundreds of
// milliseconds when they were big messages, and took a hundred batches for as many
// short ones.
constexpr int64_t kBatchBytes = 128 * 1024;
constexpr int64_t kNoBoundary = INT64_MAX;

// FN(P.a,P.b,…) of the row P (new, old, or the table itself): hladanie_fold for the
// trigram document, hladanie_dvojice for the pairs document, hladanie_slova for the words.
std::string doc_of(const Indexed& t, std::string_view row, std::string_view fn) {
  return std::string(fn) + "(" + std::string(row) + "." + replace_all(t.columns, ",", "," + std::string(row) + ".") +
         ")";
}

// Every document of row P into (or, with `remove`, out of) its table.
std::string write_docs(const Indexed& t, std::string_view row, bool remove) {
  std::string out;
  for (const Document& d : t.documents) {
    if (!d.fts) continue;
    std::string f = d.fts, fn = d.fn;
    out += remove ? "INSERT INTO " + f + "(" + f + ",rowid,doc) VALUES ('delete'," + std::string(row) + ".rowid,"
                  : "INSERT INTO " + f + "(rowid,doc) VALUES (" + std::string(row) + ".rowid,";
    out += doc_of(t, row, fn) + ");";
  }
  return out;
}

// Indexes the filler's next batch of `parts` (all over one table, all standing at `from`):
// the rows after `from` up to `end`, at most the table's batch of rows, until their texts
// reach kBatchBytes. Each row is read and its texts folded once for every document of
// every part. Answers the batch's last rowid.
Result<int64_t> index_batch(db::Connection& c, std::span<const Indexed* const> parts, int64_t from, int64_t end) {
  const Indexed& t = *parts.front();
  auto rows = c.prepare(std::string("SELECT rowid,") + t.columns + " FROM " + t.table +
                        " WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid LIMIT ?3");
  if (!rows) return fail(rows.error());
  if (auto b = rows->bind_all(from, end, t.batch); !b) return fail(b.error());
  std::vector<std::pair<db::Statement, DocumentOf>> inserts;
  for (const Indexed* part : parts)
    for (const Document& d : part->documents) {
      if (!d.fts) continue;
      auto st = c.prepare(std::string("INSERT INTO ") + d.fts + "(rowid,doc) VALUES (?1,?2)");
      if (!st) return fail(st.error());
      inserts.emplace_back(std::move(*st), d.make);
    }
  const int texts = rows->columns() - 1;
  std::vector<std::string> folded(static_cast<size_t>(texts));
  int64_t upto = from, total = 0;
  while (total < kBatchBytes) {
    auto row = rows->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    upto = rows->int64(0);
    for (int i = 0; i < texts; ++i) {
      const unsigned char* text = sqlite3_column_text(rows->raw(), i + 1);  // before its length, as SQLite asks
      const int bytes = sqlite3_column_bytes(rows->raw(), i + 1);
      total += bytes;
      folded[static_cast<size_t>(i)] = folded_text(text, bytes);
    }
    for (auto& [st, make] : inserts) {
      const std::string doc = make(folded);
      st.reset();
      if (auto b = st.bind(1, upto); !b) return fail(b.error());
      if (auto b = st.bind_unowned(2, doc); !b) return fail(b.error());
      if (auto r = st.run(); !r) return fail(r.error());
    }
  }
  // No row left below `end` (a gap of deleted rows): the batch closes the gap.
  return upto == from ? end : upto;
}

// The rows the index covers: filled in already, or written after the index was made.
std::string covered(const Indexed& t, std::string_view rowid) {
  std::string r(rowid), state = std::string(" FROM hladanie_stav WHERE tabulka='") + t.state + "')";
  return "(" + r + " > (SELECT hranica" + state + " OR " + r + " <= (SELECT hotovo" + state + ")";
}

// The triggers are made anew at every start, so a cache of an older program gets those
// of this one.
std::string schema_of(const Indexed& t) {
  std::string fts = t.documents[0].fts, table = t.table;
  std::string add = write_docs(t, "new", false), remove = write_docs(t, "old", true);
  std::string out;
  for (const Document& d : t.documents)
    if (d.fts)
      out += std::string("CREATE VIRTUAL TABLE IF NOT EXISTS ") + d.fts + " USING fts5(doc, content='', " + d.options +
             ");";
  return out +
         "DROP TRIGGER IF EXISTS " + fts + "_ai; DROP TRIGGER IF EXISTS " + fts + "_ad; DROP TRIGGER IF EXISTS " +
         fts + "_au;"
         "CREATE TRIGGER " + fts + "_ai AFTER INSERT ON " + table + " WHEN " + covered(t, "new.rowid") +
         " BEGIN " + add + " END;"
         "CREATE TRIGGER " + fts + "_ad AFTER DELETE ON " + table + " WHEN " + covered(t, "old.rowid") +
         " BEGIN " + remove + " END;"
         "CREATE TRIGGER " + fts + "_au AFTER UPDATE OF " + t.columns + " ON " + table + " WHEN " +
         covered(t, "old.rowid") + " BEGIN " + remove + add + " END;";
}

// The version the index of this table was made with; none for a new one.
Result<std::optional<int64_t>> version_of(db::Connection& c, const Indexed& t) {
  auto st = c.prepare("SELECT verzia FROM hladanie_stav WHERE tabulka=?1");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, t.state); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<int64_t>();
  return std::optional<int64_t>(st->int64(0));
}

// A stale index is dropped whole, tables included: an older one may have been made with
// other table options (a table keeps those it was made with). Only derived data goes;
// the filler makes it again from the cached rows.
Status drop_if_stale(db::Connection& c, const Indexed& t) {
  auto v = version_of(c, t);
  if (!v) return fail(v.error());
  if (!*v || **v == t.version) return {};
  std::string drop;
  for (const Document& d : t.documents)
    if (d.fts) drop += std::string("DROP TABLE IF EXISTS ") + d.fts + ";";
  return c.exec_batch(drop);
}

// A new or stale index starts over: everything present now is left to the filler.
Status start_over_if_needed(db::Connection& c, const Indexed& t) {
  auto v = version_of(c, t);
  if (!v) return fail(v.error());
  if (*v && **v == t.version) return {};
  auto r = c.execute(std::string("INSERT OR REPLACE INTO hladanie_stav (tabulka,hranica,hotovo,verzia) SELECT ?1,"
                                 "CASE WHEN ?3 THEN ?4 ELSE COALESCE(MAX(rowid),0) END,0,?2 FROM ") + t.table,
                     t.state, t.version, t.deferred, kNoBoundary);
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
  if (auto b = st->bind(1, t.state); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(db_error("search index state is missing", SQLITE_CORRUPT));
  return Progress{st->int64(0), st->int64(1)};
}

}  // namespace

Status register_search_fold(sqlite3* db) {
  int rc = sqlite3_create_function_v2(db, "hladanie_fold", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      &document_callback<joined_doc>, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "hladanie_dvojice", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    &document_callback<pairs_doc>, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "hladanie_slova", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    &document_callback<words_doc>, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(db::error_of(db, rc));
  return {};
}

Status search_index_schema(db::Connection& c) {
  return [&]() -> Status {
    auto r = c.exec_batch(
        "CREATE TABLE IF NOT EXISTS hladanie_stav (tabulka TEXT PRIMARY KEY, hranica INTEGER NOT NULL, "
        "hotovo INTEGER NOT NULL, verzia INTEGER NOT NULL)");
    if (!r) return r;
    // Newest first over all accounts: a search with many candidates walks the rows in
    // date order and stops at its limit instead of checking and sorting every one. The
    // attachment flag rides along (it never changes), so a walk for mail with attachments
    // tests it in the index and reads only the rows that have one. The read flag stays out:
    // each change of it would rewrite an index page. Earlier forms are replaced.
    if (r = c.exec_batch("DROP INDEX IF EXISTS hladanie_messages_date; DROP INDEX IF EXISTS hladanie_messages_datum");
        !r)
      return r;
    if (r = c.exec_batch("CREATE INDEX IF NOT EXISTS hladanie_messages_prilohy ON messages(date DESC, has_attachments)");
        !r)
      return r;
    for (const auto& t : kIndexed) {
      if (r = drop_if_stale(c, t); !r) return r;
      if (r = c.exec_batch(schema_of(t)); !r) return r;
      if (r = start_over_if_needed(c, t); !r) return r;
    }
    return {};
  }();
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
  auto p = progress_of(c, kHeaderTrigrams);
  if (!p) return fail(p.error());
  return p->hotovo;
}

Result<int64_t> bodies_indexed_upto(db::Connection& c) {
  auto p = progress_of(c, kBodyTrigrams);
  if (!p) return fail(p.error());
  return p->hotovo;
}

Result<bool> word_tables_cover(db::Connection& c) {
  for (auto [words, trigrams] : {std::pair{&kHeaderWords, &kHeaderTrigrams}, std::pair{&kBodyWords, &kBodyTrigrams}}) {
    auto w = progress_of(c, *words);
    if (!w) return fail(w.error());
    auto t = progress_of(c, *trigrams);
    if (!t) return fail(t.error());
    if (w->hotovo < t->hotovo) return false;
  }
  return true;
}

Result<bool> header_inserts_left_to_filler(db::Connection& c, int64_t rows) {
  // The folder counts' triggers too: the header writer adds the rows it wrote without them
  // to their folder's count itself. And the thread entries': they skip every row above their
  // reach (as these inserts are, by the check below), and the header writer mends the
  // entries of the rows whose thread id it changes.
  std::vector<std::string> own = {"folder_counts_ai", "folder_counts_ad", "folder_counts_au"};
  for (const char* name : thread_rows_triggers()) own.push_back(name);
  // And the place watches': temporary triggers, which SQLite runs even with triggers switched
  // off (the switch holds only for the file's own), so they count these rows too.
  for (const char* name : place_watch_triggers()) own.push_back(name);
  for (const auto& t : kIndexed)
    if (std::string_view(t.table) == "messages")
      for (const char* end : {"_ai", "_ad", "_au"}) own.push_back(std::string(t.documents[0].fts) + end);
  auto triggers = c.prepare(
      "SELECT name FROM main.sqlite_schema WHERE type='trigger' AND tbl_name='messages' UNION ALL "
      "SELECT name FROM temp.sqlite_schema WHERE type='trigger' AND tbl_name='messages'");
  if (!triggers) return fail(triggers.error());
  for (;;) {
    auto row = triggers->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    if (std::find(own.begin(), own.end(), triggers->text(0)) == own.end()) return false;
  }
  auto largest_row = largest_message_rowid(c);
  if (!largest_row) return fail(largest_row.error());
  const int64_t largest = *largest_row;
  auto threads_upto = thread_rows_filled_upto(c);
  if (!threads_upto) return fail(threads_upto.error());
  if (largest < *threads_upto) return false;
  for (const auto& t : kIndexed) {
    if (std::string_view(t.table) != "messages") continue;
    auto st = c.prepare("SELECT hranica,hotovo FROM hladanie_stav WHERE tabulka=?1");
    if (!st) return fail(st.error());
    if (auto b = st->bind(1, t.state); !b) return fail(b.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return false;
    // The triggers index exactly the rowids above hranica and those up to hotovo.
    const int64_t hranica = st->int64(0), hotovo = st->int64(1);
    if (largest < 0 || largest < hotovo || hranica - largest < rows) return false;
  }
  return true;
}

Result<bool> search_index_fill_step(const Store& store) {
  auto lk = store.lock();
  return search_index_fill_step(lk.conn());
}

Result<bool> search_index_fill_step(db::Connection& c) {
  // The index is made again from the cached rows whenever a commit of it is lost: it need
  // not wait for the disk.
  CacheCommits relaxed(c);
  for (const auto& t : kIndexed) {
    auto tx = db::Transaction::begin_immediate(c);
    if (!tx) return fail(tx.error());
    auto p = progress_of(c, t);
    if (!p) return fail(p.error());
    int64_t end = p->hranica;
    if (t.deferred) {
      auto st = c.prepare(std::string("SELECT COALESCE(MAX(rowid),0) FROM ") + t.table);
      if (!st) return fail(st.error());
      auto row = st->step();
      if (!row) return fail(row.error());
      end = st->int64(0);
    }
    if (p->hotovo >= end) continue;
    // The other parts over the same table that stand where this one does (a sync's new
    // rows, an index made anew) take the same batch: its rows are read and folded once.
    std::vector<const Indexed*> parts{&t};
    for (const auto& other : kIndexed) {
      if (&other == &t || std::string_view(other.table) != t.table || other.deferred != t.deferred) continue;
      auto q = progress_of(c, other);
      if (!q) return fail(q.error());
      if (q->hotovo == p->hotovo && (t.deferred || q->hranica == p->hranica)) parts.push_back(&other);
    }
    auto upto = index_batch(c, parts, p->hotovo, end);
    if (!upto) return fail(upto.error());
    for (const Indexed* part : parts) {
      auto r = c.execute("UPDATE hladanie_stav SET hotovo=?2 WHERE tabulka=?1", part->state, *upto);
      if (!r) return fail(r.error());
    }
    if (auto done = tx->commit(); !done) return fail(done.error());
    return false;
  }
  return true;
}

std::optional<std::string> trigram_query(std::string_view folded) {
  std::string query;
  size_t start = 0, chars = 0;  // the current literal part: where it starts, its characters
  auto flush = [&](size_t end) {
    if (chars >= 3) {
      if (!query.empty()) query += " AND ";
      query += '"';
      query += replace_all(std::string(folded.substr(start, end - start)), "\"", "\"\"");
      query += '"';
    }
    chars = 0;
  };
  for (size_t i = 0; i < folded.size();) {
    size_t at = i;
    utf8_next(folded, i);
    if (folded[at] == '%' || folded[at] == '_') {
      flush(at);
      start = i;
    } else {
      ++chars;
    }
  }
  flush(folded.size());
  if (query.empty()) return std::nullopt;
  return query;
}

}  // namespace tarvion

namespace tarvion {

std::optional<std::string> pair_query(std::string_view folded) {
  std::string query;
  size_t start = 0;
  auto part = [&](std::string_view run) {
    auto cps = code_points(run);
    std::vector<uint64_t> keys;
    if (cps.size() == 1) keys.push_back(cps[0]);
    for (size_t i = 0; i + 1 < cps.size(); ++i) keys.push_back(kPairFlag | (uint64_t{cps[i]} << 21) | cps[i + 1]);
    for (uint64_t k : keys) {
      if (!query.empty()) query += " AND ";
      append_pair_word(query, k);
    }
  };
  for (size_t i = 0; i <= folded.size(); ++i) {
    if (i == folded.size() || folded[i] == '%' || folded[i] == '_') {
      part(folded.substr(start, i - start));
      start = i + 1;
    }
  }
  if (query.empty()) return std::nullopt;
  return query;
}

}  // namespace tarvion
