/*
 * Wraps SQLite handles in owning C++ types and turns its result codes into CoreError values. A
 * Connection is opened through open_with and prepares a Statement, which is bound, stepped and
 * read column by column, then reset for another use. Transaction and TriggersOff change the
 * connection's state and undo that in their destructors, so they rely on the Connection outliving
 * them. Failures come back as Status or Result values built by error_of.
 */
#include "store/db.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <mutex>

namespace tarvion::db {

ErrorId error_kind_of_code(int code) {
  // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, masks to 5,
  // SQLITE_BUSY.
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ErrorId::DbDamaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ErrorId::DbLocked;
    case SQLITE_READONLY:
    case SQLITE_PERM: return ErrorId::DbReadOnly;
    case SQLITE_FULL: return ErrorId::DiskFull;
    case SQLITE_CANTOPEN: return ErrorId::DbUnopenable;
    default: return ErrorId::None;
  }
}

// Message and code come from the connection's most recent call, so this must run before anything
// else uses the connection. Without a handle, the text is the generic one for rc.
CoreError error_of(sqlite3* d, int rc) {
  const char* msg = d ? sqlite3_errmsg(d) : sqlite3_errstr(rc);
  int code = d ? sqlite3_extended_errcode(d) : rc;
  std::string text = msg ? msg : sqlite3_errstr(rc);
  // A write error that says the disk is full (ENOSPC) is the full disk, whatever its code.
  ErrorId id = d && sqlite3_system_errno(d) == ENOSPC ? ErrorId::DiskFull : error_kind_of_code(code);
  // Codes with no kind of their own stay plain database errors; the others carry the id as well as
  // SQLite's code.
  if (id == ErrorId::None) return db_error(std::move(text), code);
  CoreError e = kinded_error(CoreErrorKind::Db, id, text);
  e.code = code;
  return e;
}

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    // The statement held so far is finalized before its pointer is replaced, otherwise it would
    // leak; the source is left null, so its destructor does nothing.
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = std::exchange(o.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

static Status check(sqlite3_stmt* s, int rc) {
  if (rc == SQLITE_OK) return {};
  return fail(error_of(sqlite3_db_handle(s), rc));
}

Status Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's text may go away after
  // the call.
  return check(stmt_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

// SQLITE_STATIC makes no copy: the bytes must stay alive and unchanged until the parameter is
// bound again, the bindings are cleared or the statement is finalized.
Status Statement::bind_unowned(int index, std::string_view text) {
  return check(stmt_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

Status Statement::bind(int index, int64_t value) { return check(stmt_, sqlite3_bind_int64(stmt_, index, value)); }

Status Statement::bind(int index, std::nullopt_t) { return check(stmt_, sqlite3_bind_null(stmt_, index)); }

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(error_of(sqlite3_db_handle(stmt_), rc));
}

// Steps to the end and discards any rows, so a statement that returns rows also runs to
// completion.
Status Statement::run() {
  for (;;) {
    auto r = step();
    if (!r) return fail(r.error());
    if (!*r) return {};
  }
}

void Statement::reset() {
  // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter not bound
  // again then reads as NULL instead of its previous value.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Statement::text(int col) const {
  // The text is fetched before its length because the fetch may convert the value, and
  // sqlite3_column_bytes then gives the size of the converted form. NULL yields an empty string;
  // opt_text tells the two apart.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (!p) return {};
  return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> Statement::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

int64_t Statement::int64(int col) const { return sqlite3_column_int64(stmt_, col); }
bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
int Statement::columns() const { return sqlite3_column_count(stmt_); }

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    // With close_v2, a connection that still has unfinalized statements is released only once the
    // last of them is finalized, so a Statement may be destroyed after its Connection.
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(o.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  if (db_) sqlite3_close_v2(db_);
}

// SQLite counts every allocation under one process-wide mutex unless told not to, so the
// connections of different threads (a long list, a search, the settings) queue on each
// other's mallocs: a short statement prepared beside a long read waited ~100 ms. Nothing
// here reads the count. It must be set before SQLite initialises, so before the first open.
static void configure_sqlite_once() {
  static std::once_flag once;
  std::call_once(once, [] { (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

static Result<Connection> open_with(const std::string& path, int flags) {
  // c_str() would end at the NUL and a different, shorter path would be opened.
  if (path.find('\0') != std::string::npos) {
    return fail(db_error("path contains a NUL character", SQLITE_MISUSE));
  }
  configure_sqlite_once();
  sqlite3* d = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &d, flags, nullptr);
  Connection c(d);  // closes a half-opened handle on every path
  if (rc != SQLITE_OK) return fail(error_of(d, rc));
  // From here on calls return extended codes, which is why error_kind_of_code masks them.
  sqlite3_extended_result_codes(d, 1);
  return c;
}

Result<Connection> Connection::open(const std::string& path) {
  // NOMUTEX leaves out SQLite's lock per connection, so callers must keep two threads from using
  // one connection at the same time.
  return open_with(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

Result<Connection> Connection::open_read_only(const std::string& path) {
  return open_with(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

// A closed connection (the store at exit) refuses every statement.
static CoreError closed_error() { return db_error(std::string(kClosed), SQLITE_MISUSE); }

Result<Statement> Connection::prepare(std::string_view sql) {
  if (!db_) return fail(closed_error());
  sqlite3_stmt* s = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &s, &tail);
  Statement st(s);
  if (rc != SQLITE_OK) return fail(error_of(db_, rc));
  // Empty or comment-only SQL compiles without an error but gives no statement.
  if (!s) return fail(db_error("no statement in query", SQLITE_MISUSE));
  // SQLite compiles only the first statement and points tail at the rest. Blanks and semicolons
  // may follow, so "SELECT 1; " passes, while "SELECT 1; SELECT 2" is refused; a trailing comment
  // is refused too.
  for (const char* p = tail; p && p < sql.data() + sql.size(); ++p) {
    if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';') {
      return fail(db_error("Multiple statements provided", SQLITE_MISUSE));
    }
  }
  return st;
}

Status Connection::exec_batch(std::string_view sql) {
  if (!db_) return fail(closed_error());
  // sqlite3_exec needs NUL-terminated text, which a string_view does not promise.
  std::string s(sql);
  int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(error_of(db_, rc));
  return {};
}

int64_t Connection::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }
int64_t Connection::last_insert_rowid() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
CoreError Connection::last_error() const { return db_ ? error_of(db_, sqlite3_errcode(db_)) : closed_error(); }

Result<Transaction> Transaction::begin(Connection& c) {
  // DEFERRED takes no lock until the first statement needs one, so a later write may still find
  // the database busy.
  if (auto r = c.exec_batch("BEGIN DEFERRED"); !r) return fail(r.error());
  return Transaction(&c);
}

Result<Transaction> Transaction::begin_immediate(Connection& c) {
  // IMMEDIATE claims the write lock now, so a competing writer shows up here and not halfway
  // through the work.
  if (auto r = c.exec_batch("BEGIN IMMEDIATE"); !r) return fail(r.error());
  return Transaction(&c);
}

Transaction::~Transaction() {
  // A transaction that commit() has not consumed is rolled back, which covers early returns on
  // errors.
  if (conn_) sqlite3_exec(conn_->raw(), "ROLLBACK", nullptr, nullptr, nullptr);
}

TriggersOff::TriggersOff(Connection& c) : conn_(c) {
  // Only what this switched off is switched on again.
  int was = 0, now = 1;
  // The argument -1 only queries the setting; if triggers were already off, off_ is not set and
  // the destructor leaves them off.
  if (sqlite3_db_config(c.raw(), SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &was) != SQLITE_OK || was == 0) return;
  off_ = sqlite3_db_config(c.raw(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &now) == SQLITE_OK && now == 0;
}

TriggersOff::~TriggersOff() {
  if (off_) sqlite3_db_config(conn_.raw(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
}

Status Transaction::commit() {
  // Letting go of the connection first means the destructor will not roll back afterwards, and a
  // second commit() does nothing and succeeds.
  Connection* c = std::exchange(conn_, nullptr);
  if (!c) return {};
  auto r = c->exec_batch("COMMIT");
  // A failed COMMIT, for example on a busy database, can leave the transaction open, so it is
  // ended here. The error is already held in r, so the ROLLBACK cannot overwrite it.
  if (!r) sqlite3_exec(c->raw(), "ROLLBACK", nullptr, nullptr, nullptr);
  return r;
}

}  // namespace tarvion::db
