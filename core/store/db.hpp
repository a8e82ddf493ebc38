// A thin RAII layer over the SQLite C API: a connection, prepared statements with
// numbered parameters, and a transaction that rolls back unless committed. Every
// failure is a Db CoreError carrying SQLite's message and extended result code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/core_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tarvion::db {

// The Db error text of every statement on a closed connection.
inline constexpr std::string_view kClosed = "spojenie je už zatvorené";

class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* s) : stmt_(s) {}
  Statement(Statement&& o) noexcept : stmt_(std::exchange(o.stmt_, nullptr)) {}
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1 (?1, ?2, ...).
  Status bind(int index, std::string_view text);
  Status bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Status bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  // The text is not copied: it must stay as it is until the parameter is bound again, the
  // statement reset or finalized (a batch of rows bound one after another, each stepped).
  Status bind_unowned(int index, std::string_view text);
  Status bind(int index, int64_t value);
  Status bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Status bind(int index, uint32_t value) { return bind(index, static_cast<int64_t>(value)); }
  Status bind(int index, bool value) { return bind(index, static_cast<int64_t>(value ? 1 : 0)); }
  Status bind(int index, std::nullopt_t);
  template <class T>
  Status bind(int index, const std::optional<T>& v) {
    return v ? bind(index, *v) : bind(index, std::nullopt);
  }
  template <class... A>
  Status bind_all(const A&... args) {
    int i = 0;
    Status st;
    ((st = st ? bind(++i, args) : st), ...);
    return st;
  }

  // true while a row is available, false when done.
  Result<bool> step();
  // Runs to completion; a statement that yields rows is still drained.
  Status run();
  // Makes the statement ready to run again, with its parameters unbound.
  void reset();

  std::string text(int col) const;  // NULL reads as ""
  std::optional<std::string> opt_text(int col) const;
  int64_t int64(int col) const;
  bool flag(int col) const { return int64(col) != 0; }
  bool is_null(int col) const;
  int columns() const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* d) : db_(d) {}
  Connection(Connection&& o) noexcept : db_(std::exchange(o.db_, nullptr)) {}
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Opens read-write-create with URI names, multi-thread mode and extended result codes.
  static Result<Connection> open(const std::string& path);
  // Opens an existing database read-only (URI names, multi-thread mode, extended codes).
  static Result<Connection> open_read_only(const std::string& path);

  // Exactly one statement; trailing SQL after it is refused.
  Result<Statement> prepare(std::string_view sql);
  // A batch of statements separated by semicolons, no parameters.
  Status exec_batch(std::string_view sql);
  // prepare + bind + run; returns the number of changed rows.
  template <class... A>
  Result<int64_t> execute(std::string_view sql, const A&... args) {
    auto st = prepare(sql);
    if (!st) return fail(st.error());
    if (auto b = st->bind_all(args...); !b) return fail(b.error());
    if (auto r = st->run(); !r) return fail(r.error());
    return changes();
  }
  int64_t changes() const;
  int64_t last_insert_rowid() const;
  CoreError last_error() const;
  sqlite3* raw() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A deferred transaction on one connection; rolls back in the destructor unless committed.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& c);
  // Takes the write lock at once, so that a writer on another connection in between
  // cannot make the later write fail (the busy timeout applies to this one step).
  static Result<Transaction> begin_immediate(Connection& c);
  Transaction(Transaction&& o) noexcept : conn_(std::exchange(o.conn_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();
  Status commit();

 private:
  explicit Transaction(Connection* c) : conn_(c) {}
  Connection* conn_ = nullptr;
};

// The connection's triggers switched off while this lives, back on after: for a statement
// whose triggers are known to do nothing, where calling them for each row still cost a
// good part of the statement. Switching expires the connection's prepared statements
// (SQLite prepares them again on their next step). When the switch fails, the triggers
// stay on; `off()` says whether this switched them off.
class TriggersOff {
 public:
  explicit TriggersOff(Connection& c);
  TriggersOff(const TriggersOff&) = delete;
  TriggersOff& operator=(const TriggersOff&) = delete;
  ~TriggersOff();
  bool off() const { return off_; }

 private:
  Connection& conn_;
  bool off_ = false;
};

// The failure of a call on `d`: SQLite's extended code, and for a damaged or locked file, a
// full disk or one that cannot be written, the row of the table of error kinds with SQLite's
// words after it.
CoreError error_of(sqlite3* d, int rc);
ErrorId error_kind_of_code(int code);

}  // namespace tarvion::db
