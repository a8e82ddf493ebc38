// Store file format
// =================
// One SQLite file, "tarvion.sqlite". The schema grows by CREATE ... IF NOT EXISTS and by
// the ordered list of migrations below; PRAGMA user_version holds how many of them the
// file has (0 for a file written before the number was kept, whatever columns it has).
// A migration that adds a column runs only when its column is not there yet, so columns
// keep their creation order and a column added by migration stands last. Opening compares
// the file with what these steps make (in a database in memory) and writes nothing when the
// file has it all: a file on a full disk still opens for reading. The steps a file lacks run
// in one transaction with the new number; a step that fails stops the opening with a named
// error and leaves the file as it was. Booleans are 0/1
// integers, program time stamps are RFC 3339 texts compared as text, column defaults
// use SQLite's own "YYYY-MM-DD HH:MM:SS" UTC text.
#include "store/store.hpp"

#include "store/filler_retry.hpp"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <optional>
#include <system_error>

#include "store/batched_delete.hpp"
#include "store/bezdia.hpp"
#include "store/schema_check.hpp"
#include "store/search_index.hpp"
#include "store/thread_rows.hpp"
#include "base/time_util.hpp"

namespace tarvion {

namespace {

constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;";

constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL,
  imap_host TEXT NOT NULL,
  imap_port INTEGER NOT NULL,
  imap_security TEXT NOT NULL,
  smtp_host TEXT NOT NULL,
  smtp_port INTEGER NOT NULL,
  smtp_security TEXT NOT NULL,
  username TEXT NOT NULL,
  color TEXT NOT NULL DEFAULT '#C4362C',
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS messages (
  account_id TEXT NOT NULL,
  folder TEXT NOT NULL,
  uid INTEGER NOT NULL,
  subject TEXT NOT NULL DEFAULT '',
  from_name TEXT NOT NULL DEFAULT '',
  from_email TEXT NOT NULL DEFAULT '',
  date TEXT NOT NULL DEFAULT '',
  seen INTEGER NOT NULL DEFAULT 0,
  flagged INTEGER NOT NULL DEFAULT 0,
  snippet TEXT NOT NULL DEFAULT '',
  size INTEGER NOT NULL DEFAULT 0,
  has_attachments INTEGER NOT NULL DEFAULT 0,
  message_id TEXT NOT NULL DEFAULT '',
  thread_id TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (account_id, folder, uid)
);
-- One folder newest first, as its list orders it: the UIDs alone (which of them a sync
-- already holds) are read from this index without touching the rows. It took the place of
-- one on the date alone, which sent every such read to the rows and sorted ties.
DROP INDEX IF EXISTS idx_messages_date;
CREATE INDEX IF NOT EXISTS idx_messages_folder_newest ON messages(account_id, folder, date DESC, uid DESC);
-- The lists across accounts (INBOX rows, starred rows), newest first. The inboxes' one
-- orders ties by account and UID too, which makes a row's place unique, so a page can be
-- read below a cursor; it took the place of one on the date alone.
DROP INDEX IF EXISTS idx_messages_inbox_date;
CREATE INDEX IF NOT EXISTS idx_messages_inbox_newest ON messages(date DESC, account_id DESC, uid DESC)
  WHERE folder='INBOX';
CREATE INDEX IF NOT EXISTS idx_messages_flagged_date ON messages(date DESC) WHERE flagged=1;
-- How many rows each folder's list holds, kept by the triggers below as rows come, go and
-- move (a header write that runs without triggers adds its new rows itself), so a list
-- learns the count from one row instead of walking a million index entries. Counted again
-- from the rows whenever these steps run, which gives a file that has it the same numbers.
CREATE TABLE IF NOT EXISTS folder_counts (
  account_id TEXT NOT NULL,
  folder TEXT NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (account_id, folder)
) WITHOUT ROWID;
INSERT OR REPLACE INTO folder_counts SELECT account_id, folder, count(*) FROM messages GROUP BY account_id, folder;
CREATE TRIGGER IF NOT EXISTS folder_counts_ai AFTER INSERT ON messages BEGIN
  INSERT INTO folder_counts VALUES (new.account_id, new.folder, 1)
    ON CONFLICT (account_id, folder) DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER IF NOT EXISTS folder_counts_ad AFTER DELETE ON messages BEGIN
  UPDATE folder_counts SET n = n - 1 WHERE account_id = old.account_id AND folder = old.folder;
END;
CREATE TRIGGER IF NOT EXISTS folder_counts_au AFTER UPDATE OF account_id, folder ON messages
  WHEN old.account_id IS NOT new.account_id OR old.folder IS NOT new.folder BEGIN
  UPDATE folder_counts SET n = n - 1 WHERE account_id = old.account_id AND folder = old.folder;
  INSERT INTO folder_counts VALUES (new.account_id, new.folder, 1)
    ON CONFLICT (account_id, folder) DO UPDATE SET n = n + 1;
END;
CREATE TABLE IF NOT EXISTS bodies (
  account_id TEXT NOT NULL,
  folder TEXT NOT NULL,
  uid INTEGER NOT NULL,
  html TEXT,
  text TEXT,
  att_names TEXT NOT NULL DEFAULT '',
  fetched_at TEXT NOT NULL DEFAULT (datetime('now')),
  -- What opening the message found in it as received (store_bodies.hpp): the digest of
  -- what that work read, never the received text itself, and its content signals.
  kept_digest TEXT,
  kept_signals TEXT,
  PRIMARY KEY (account_id, folder, uid)
);
-- Per cached folder the UIDVALIDITY its rows were fetched under: a new one means the
-- folder was made anew and its UIDs name other messages.
CREATE TABLE IF NOT EXISTS folder_validity (
  account_id TEXT NOT NULL,
  folder TEXT NOT NULL,
  uid_validity INTEGER NOT NULL,
  PRIMARY KEY (account_id, folder)
);
-- Per account the folder list as its server last gave it, in the order it was shown: the
-- sidebar's folders while the server cannot be reached, a restart included.
CREATE TABLE IF NOT EXISTS kept_folders (
  account_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  display TEXT NOT NULL,
  delimiter TEXT NOT NULL,
  role TEXT NOT NULL,
  unread INTEGER NOT NULL,
  total INTEGER NOT NULL,
  space TEXT NOT NULL,
  PRIMARY KEY (account_id, position)
);
CREATE TABLE IF NOT EXISTS profile (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  json TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS contacts (
  id TEXT PRIMARY KEY,
  source TEXT NOT NULL DEFAULT 'kabrix',
  name TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  company TEXT NOT NULL DEFAULT '',
  position TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_contacts_email ON contacts(email);
CREATE TABLE IF NOT EXISTS outbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id TEXT NOT NULL,
  message TEXT NOT NULL,
  sent_folder TEXT,
  send_at TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'caka',
  error TEXT NOT NULL DEFAULT '',
  pokusy INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)SQL";

// Step k makes version k of the file. Only append: a file's number says which steps it has.
constexpr const char* kMigrations[] = {
    "ALTER TABLE accounts ADD COLUMN auth TEXT NOT NULL DEFAULT 'heslo'",
    "ALTER TABLE messages ADD COLUMN message_id TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE messages ADD COLUMN thread_id TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE bodies ADD COLUMN att_names TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE bodies ADD COLUMN kept_digest TEXT",
    "ALTER TABLE bodies ADD COLUMN kept_signals TEXT",
    "ALTER TABLE outbox ADD COLUMN message_id TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE outbox ADD COLUMN bajty TEXT",
    "ALTER TABLE outbox ADD COLUMN drzitel TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE folder_validity ADD COLUMN highest_modseq INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE folder_validity ADD COLUMN changedsince_refused INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE accounts ADD COLUMN authserv_id TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE messages ADD COLUMN internal_date TEXT NOT NULL DEFAULT ''",
};

// A read-only connection of its own (the searches', the lists'); none for a database that a second connection cannot
// reach (in memory), or when it cannot be opened: its readers then share the one.
bool reached_by_second_connection(const std::filesystem::path& path) {
  std::string name = path.string();
  return !(name.empty() || name == ":memory:" || name.starts_with("file::memory:"));
}

std::optional<db::Connection> open_reader(const std::filesystem::path& path) {
  std::string name = path.string();
  if (!reached_by_second_connection(path)) return std::nullopt;
  auto c = db::Connection::open_read_only(name);
  if (!c) return std::nullopt;
  sqlite3_busy_timeout(c->raw(), 5000);
  if (!register_bezdia(c->raw()) || !register_search_fold(c->raw())) return std::nullopt;
  return std::move(*c);
}

// "ALTER TABLE t ADD COLUMN c …": the table and the column it adds.
std::pair<std::string_view, std::string_view> added_column(std::string_view alter) {
  auto word = [&](size_t n) {
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) at = alter.find(' ', at) + 1;
    return alter.substr(at, alter.find(' ', at) - at);
  };
  return {word(2), word(5)};
}

}  // namespace

int64_t store_schema_version() { return static_cast<int64_t>(std::size(kMigrations)); }

namespace {

Result<int64_t> user_version(db::Connection& c) {
  auto st = c.prepare("PRAGMA user_version");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  return *row ? st->int64(0) : 0;
}

// The schema batch, the migrations after version `from` (a column still missing), the
// search index's tables and the new number. A migration that fails names itself; a file
// whose tables lack what the program needs after these steps is not this program's.
Status make_schema(db::Connection& c, int64_t from = 0) {
  if (auto r = c.exec_batch(kSchema); !r) {
    CoreError e = r.error();
    if ((e.code & 0xff) == SQLITE_ERROR) e = told_by_row(e, ErrorId::DbForeign);
    return fail(std::move(e));
  }
  for (int64_t step = std::max<int64_t>(from, 0); step < store_schema_version(); ++step) {
    const char* m = kMigrations[step];
    auto [table, column] = added_column(m);
    auto has = column_exists(c, table, column);
    if (!has) return fail(has.error());
    if (*has) continue;
    if (auto r = c.exec_batch(m); !r) {
      CoreError e = r.error();
      if (e.id == ErrorId::None) {
        e.text = std::string(table) + "." + std::string(column) + ": " + e.text;
        e = told_by_row(e, ErrorId::Migration);
      }
      return fail(std::move(e));
    }
  }
  // What stands on columns a migration may have added: run after them.
  if (auto r = c.exec_batch(thread_rows_schema()); !r) return fail(r.error());
  if (auto r = search_index_schema(c); !r) return fail(r.error());
  if (from >= store_schema_version()) return {};
  return c.exec_batch("PRAGMA user_version=" + std::to_string(store_schema_version()));
}

// What the schema steps make, in a database in memory.
Result<SchemaSnapshot> wanted_schema() {
  auto mem = db::Connection::open(":memory:");
  if (!mem) return fail(mem.error());
  if (auto r = register_bezdia(mem->raw()); !r) return fail(r.error());
  if (auto r = register_search_fold(mem->raw()); !r) return fail(r.error());
  if (auto r = make_schema(*mem); !r) return fail(r.error());
  return schema_snapshot(*mem);
}

Status make_schema_in_transaction(db::Connection& c, const SchemaSnapshot& wanted, int64_t from);

// Writes only when the file lacks something: WAL journalling, or a part of the schema.
Status bring_schema_current(db::Connection& c) {
  auto wanted = wanted_schema();
  if (!wanted) return fail(wanted.error());
  auto file = schema_snapshot(c);
  if (!file) return fail(file.error());
  auto journal = c.prepare("PRAGMA journal_mode");
  if (!journal) return fail(journal.error());
  auto row = journal->step();
  if (!row) return fail(row.error());
  bool wal = *row && journal->text(0) == "wal";
  journal = db::Statement();
  auto version = user_version(c);
  if (!version) return fail(version.error());
  const bool current = schema_missing(*file, *wanted).empty();
  const bool numbered = *version >= store_schema_version();
  if (wal && current && numbered) return {};
  if (!current) {
    if (auto r = make_schema_in_transaction(c, *wanted, *version); !r) return fail(r.error());
  } else if (!numbered) {
    // A file that has every column but not yet the number (each file written before it was
    // kept): the number is written when it can be, and a file that takes no write (a full
    // disk) opens all the same, as it did before.
    (void)c.exec_batch("PRAGMA user_version=" + std::to_string(store_schema_version()));
  }
  // Only once the schema stands: a file that failed is left as it was, journal mode included.
  if (!wal)
    if (auto r = c.exec_batch(kPragmas); !r) return fail(r.error());
  return {};
}

// The schema steps in one transaction, checked against what they should have made.
Status make_schema_in_transaction(db::Connection& c, const SchemaSnapshot& wanted, int64_t from) {
  auto tx = db::Transaction::begin_immediate(c);
  if (!tx) return fail(tx.error());
  if (auto r = make_schema(c, from); !r) return fail(r.error());
  auto after = schema_snapshot(c);
  if (!after) return fail(after.error());
  if (std::string missing = schema_missing(*after, wanted); !missing.empty()) {
    return fail(told_by_row(db_error("chýba " + missing, SQLITE_ERROR), ErrorId::DbForeign));
  }
  return tx->commit();
}

// The connection with its settings and the schema brought up to date.
Result<db::Connection> open_connection(const std::filesystem::path& path, bool exclusive) {
  auto conn = db::Connection::open(path.string());
  if (!conn) {
    CoreError e = conn.error();
    // A file that cannot be made because its folder takes no writes.
    std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    if (e.id == ErrorId::DbUnopenable && !std::filesystem::exists(path) && ::access(dir.c_str(), W_OK) != 0) {
      e = kinded_error(CoreErrorKind::Db, ErrorId::DbReadOnly, e.outside);
      e.code = conn.error().code;
    }
    return fail(std::move(e));
  }
  sqlite3_busy_timeout(conn->raw(), 5000);
  if (exclusive)
    if (auto r = conn->exec_batch("PRAGMA locking_mode=EXCLUSIVE"); !r) return fail(r.error());
  if (auto r = conn->exec_batch("PRAGMA foreign_keys=ON; PRAGMA recursive_triggers=ON"); !r) return fail(r.error());
  if (auto r = register_bezdia(conn->raw()); !r) return fail(r.error());
  if (auto r = register_search_fold(conn->raw()); !r) return fail(r.error());
  if (auto r = bring_schema_current(*conn); !r) return fail(r.error());
  return conn;
}

// Media that takes no writes (a read-only mount, a locked card): no -shm can be made
// there, which WAL readers need, so a file left by a clean exit opens in no other way.
bool on_read_only_media(const std::filesystem::path& path) {
  std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  struct statvfs st {};
  return std::filesystem::exists(path) && ::statvfs(dir.c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

// The file as an SQLite URI read as immutable: nothing can change a file on such media, so
// SQLite needs neither locks nor the -shm. Every byte but the unreserved ones and '/' is
// percent-encoded, so a path's '?', '#' or '%' stays part of the path.
std::string immutable_uri(const std::filesystem::path& path) {
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (unreserved || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri + "?immutable=1";
}

// The one connection to a file on read-only media: read as it lies, or refused when it
// would need a schema step, which cannot be written there.
Result<db::Connection> open_immutable(const std::filesystem::path& path) {
  auto conn = db::Connection::open_read_only(immutable_uri(path));
  if (!conn) return fail(std::move(conn.error()));
  if (auto r = conn->exec_batch("PRAGMA foreign_keys=ON; PRAGMA recursive_triggers=ON"); !r) return fail(r.error());
  if (auto r = register_bezdia(conn->raw()); !r) return fail(r.error());
  if (auto r = register_search_fold(conn->raw()); !r) return fail(r.error());
  auto wanted = wanted_schema();
  if (!wanted) return fail(wanted.error());
  auto file = schema_snapshot(*conn);
  if (!file) return fail(file.error());
  if (std::string missing = schema_missing(*file, *wanted); !missing.empty())
    return fail(kinded_error(CoreErrorKind::Db, ErrorId::DbReadOnly, "chýba " + missing));
  return conn;
}

}  // namespace

// Fills what the thread entries (thread_rows.hpp) and then the search index do not hold
// yet (an older cache, newly synced headers) in batches, each under the store's lock, with
// a pause between them as long as the batch while other operations wait for the lock (so
// that they get it first, and the store is then free at least half the time), none while
// nobody does, and looks again a quarter of a second after it found nothing left; while a
// FillerHold lives it starts no batch.
// An error is written to standard error and tried again after a few seconds; a busy
// store is waited for however long, any other error stops it at the third in a row
// (FillerRetry): the search then keeps working with more candidates (or without the
// index), and the next start tries again.
void Store::start_filler(const std::shared_ptr<Inner>& inner) {
  // The thread holds no share of the store: the store's end stops it and waits for it, so
  // nothing touches the file after the last handle is gone.
  Inner* raw = inner.get();
  inner->filler = std::jthread([raw](std::stop_token stop) {
    Store s;
    s.inner_ = std::shared_ptr<Inner>(std::shared_ptr<Inner>(), raw);
    std::mutex m;
    std::condition_variable_any idle;
    FillerRetry retry;
    BatchPace pace = thread_rows_fill_pace();
    // The rows the entries lack that the file held when it opened, beside the writer's notes
    // of those it writes from now on; a failure leaves the pages reading all of them.
    if (raw->noting) {
      auto rd = s.read();
      if (auto held = thread_rows_note_held(rd.conn(), raw->unfilled, stop); !held)
        std::fprintf(stderr, "vlákna sa neprečítali: %s\n", held.error().text.c_str());
    }
    while (!stop.stop_requested()) {
      if (raw->holds.load() > 0) {
        std::unique_lock lk(m);
        idle.wait_for(lk, stop, std::chrono::milliseconds(5), [] { return false; });
        continue;
      }
      const auto started = std::chrono::steady_clock::now();
      // The thread entries first: a list's page reads the rows they lack one by one, where a
      // search reads the rows the index lacks among its candidates anyway.
      auto done = thread_rows_fill_step(s, &pace);
      if (!done) std::fprintf(stderr, "vlákna sa nedoplnili: %s\n", done.error().text.c_str());
      if (done && *done) {
        done = search_index_fill_step(s);
        if (!done) std::fprintf(stderr, "vyhľadávací index sa nedoplnil: %s\n", done.error().text.c_str());
      }
      const auto held = std::chrono::steady_clock::now() - started;
      if (!retry.goes_on(done)) return;
      // Between batches the store stays free as long as the batch held it while others
      // wait for it (filler_pause).
      const auto pause = filler_pause(done, held, raw->waiting.load() > 0);
      std::unique_lock lk(m);
      idle.wait_for(lk, stop, pause, [] { return false; });
    }
  });
}

Result<Store> open_store(const std::filesystem::path& path) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      return fail(
          told_by_row(other_error(ec.message() + " (os error " + std::to_string(ec.value()) + ")"), ErrorId::DataDir));
    }
  }
  auto conn = open_connection(path, false);
  // A full disk leaves no room for the shared-memory file of WAL readers: the one connection
  // then keeps its index in memory (exclusive locking) and the searches share it.
  bool exclusive = !conn && decided_kind(conn.error()) == ErrorKind::NoSpace;
  if (exclusive) conn = open_connection(path, true);
  const bool read_only = !conn && on_read_only_media(path);
  if (read_only) conn = open_immutable(path);
  if (!conn) return fail(std::move(conn.error()));

  Store s;
  s.inner_ = std::make_shared<Store::Inner>();
  s.inner_->conn = std::move(*conn);
  s.inner_->read_only = read_only;
  // Readers of their own would read the file as the one connection does; the index filler
  // would only fail.
  if (read_only) return s;
  s.inner_->noting = ThreadRowNotes::start(s.inner_->conn, s.inner_->unfilled);
  if (!exclusive) {
    if (auto reader = open_reader(path)) s.inner_->reader = std::move(*reader);
    if (auto lister = open_reader(path)) s.inner_->lister = std::move(*lister);
    if (reached_by_second_connection(path)) {
      s.inner_->pool_path = path;
      s.inner_->checkpointer = WalCheckpointer::start(path, s.inner_->conn);
    }
  }
  Store::start_filler(s.inner_);
  return s;
}

Store::Read Store::read() const {
  Inner& in = *inner_;
  if (!in.pool_path.empty()) {
    std::unique_lock lk(in.pool_mutex);
    in.pool_changed.wait(lk, [&] { return in.pool_closed || !in.idle.empty() || in.opened < Inner::kPooled; });
    if (!in.pool_closed) {
      if (!in.idle.empty()) {
        db::Connection c = std::move(in.idle.back());
        in.idle.pop_back();
        return Read(inner_, std::move(c));
      }
      ++in.opened;
      lk.unlock();  // an opening takes a few milliseconds: the other reads go on meanwhile
      if (auto c = open_reader(in.pool_path)) return Read(inner_, std::move(*c));
      lk.lock();
      --in.opened;
      in.pool_changed.notify_all();
    }
  }
  return Read(lock());
}

namespace {

// A statement names a table: the connection reads the schema first, if it has not yet.
void read_schema(db::Connection& c) { (void)c.prepare("SELECT 1 FROM sqlite_schema LIMIT 0"); }

}  // namespace

void Store::open_reads() const {
  Inner& in = *inner_;
  read_schema(read_lock().conn());
  read_schema(list_lock().conn());
  if (in.pool_path.empty()) return;
  for (;;) {
    {
      std::lock_guard lk(in.pool_mutex);
      if (in.pool_closed || in.opened >= Inner::kPooled) return;
      ++in.opened;
    }
    auto c = open_reader(in.pool_path);
    if (c) read_schema(*c);
    std::lock_guard lk(in.pool_mutex);
    if (c && !in.pool_closed) {
      in.idle.push_back(std::move(*c));
    } else {
      --in.opened;
      in.pool_changed.notify_all();
      return;
    }
    in.pool_changed.notify_all();
  }
}

Store::Read::~Read() {
  if (!inner_ || writer_) return;
  std::lock_guard lk(inner_->pool_mutex);
  if (inner_->pool_closed) {
    own_ = db::Connection();
    --inner_->opened;
  } else {
    inner_->idle.push_back(std::move(own_));
  }
  inner_->pool_changed.notify_all();
}

void Store::close() const {
  if (!inner_) return;
  inner_->filler.request_stop();  // it takes the locks itself: ended before they are taken
  if (inner_->filler.joinable()) inner_->filler.join();
  {
    // The reads under way end first; every later one meets the closed writer.
    std::unique_lock lk(inner_->pool_mutex);
    inner_->pool_closed = true;
    inner_->opened -= static_cast<int>(inner_->idle.size());
    inner_->idle.clear();
    inner_->pool_changed.notify_all();
    inner_->pool_changed.wait(lk, [&] { return inner_->opened == 0; });
  }
  std::scoped_lock all(inner_->mutex, inner_->read_mutex, inner_->list_mutex);
  inner_->checkpointer.reset();  // under the writer's lock: no commit calls it meanwhile
  inner_->conn = db::Connection();
  inner_->reader = db::Connection();
  inner_->lister = db::Connection();
}

Store::Inner::~Inner() {
  filler.request_stop();
  if (filler.joinable()) filler.join();
}

void prune_bodies(const Store& store, int64_t days) {
  if (days <= 0) return;
  // Work in seconds so that an absurd retention cannot wrap around to a cut-off in
  // the future (which would prune everything); a cut-off before year 1 prunes nothing.
  auto cutoff = rfc3339_days_before_now(days);
  if (!cutoff) return;
  // From the bodies, each one's header sought by its key: a read of the headers older than the
  // cut-off read nearly every row of a million at every start (2.5 s before the window's first
  // answers, with no body to prune). In batches (delete_in_batches): the first prune after
  // the retention is set may take thousands.
  (void)delete_in_batches(store, "bodies",
                          "EXISTS (SELECT 1 FROM messages m WHERE m.account_id = bodies.account_id AND "
                          "m.folder = bodies.folder AND m.uid = bodies.uid AND m.date < ?1)",
                          *cutoff);
}

}  // namespace tarvion
