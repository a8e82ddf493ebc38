// The Store: the process's one writing SQLite connection behind one mutex, shared by
// reference counting, and beside it read-only ones: the searches' and the lists', each behind
// a mutex of its own, and a small pool for the short reads (Read). Every store operation
// takes the lock for its own statements (or its one transaction) and releases it before
// calling anything else: no store operation holds the lock while it talks to a server or to
// the vault.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/core_error.hpp"
#include "store/db.hpp"
#include "store/flag_marks.hpp"
#include "store/unfilled_threads.hpp"
#include "store/wal_checkpointer.hpp"

namespace tarvion {

class ThreadRowNotes;
class Store {
  struct Inner;

 public:
  // Holds the store's mutex for as long as it lives.
  class Lock {
   public:
    db::Connection& conn() { return *conn_; }
    db::Connection* operator->() { return conn_; }

   private:
    friend class Store;
    Lock(std::mutex& m, db::Connection& c) : guard_(m), conn_(&c) {}
    std::unique_lock<std::mutex> guard_;
    db::Connection* conn_;
  };

  // A read-only connection of the short reads' pool, this read's alone for as long as it
  // lives, given back when it ends. It reads what was last committed (WAL readers see every
  // committed write, and wait for neither the writer nor each other), so a read after the
  // caller's own write, which committed before, sees it. Where no second connection can
  // reach the file (in memory, a full disk's exclusive lock, read-only media), or one cannot
  // be opened, it holds the writer's lock instead, as every read did before.
  class Read {
   public:
    Read(Read&& o) noexcept = default;
    Read& operator=(Read&&) = delete;
    ~Read();
    db::Connection& conn() { return writer_ ? writer_->conn() : own_; }
    db::Connection* operator->() { return &conn(); }
    // Whether this read has a pooled connection of its own rather than the writer's.
    bool pooled() const { return !writer_; }

   private:
    friend class Store;
    Read(std::shared_ptr<Inner> inner, db::Connection c) : inner_(std::move(inner)), own_(std::move(c)) {}
    explicit Read(Lock held) : writer_(std::move(held)) {}
    std::shared_ptr<Inner> inner_;
    db::Connection own_;
    std::optional<Lock> writer_;
  };

  // While one lives, the index filler starts no batch. A sync that writes its headers in
  // batches as they arrive would otherwise meet one of the filler's batches before nearly
  // each of its own, and the filler indexes them all the same once it is let go.
  class FillerHold {
   public:
    FillerHold(FillerHold&& o) noexcept : inner_(std::move(o.inner_)) {}
    FillerHold& operator=(FillerHold&&) = delete;
    ~FillerHold() {
      if (inner_) --inner_->holds;
    }

   private:
    friend class Store;
    explicit FillerHold(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) { ++inner_->holds; }
    std::shared_ptr<Inner> inner_;
  };
  FillerHold hold_filler() const { return FillerHold(inner_); }

  // A sync's watch over the user's flag writes (FlagMarks), from before it asks the server
  // for flags until its writes are done.
  class FlagWatch {
   public:
    FlagWatch(FlagWatch&& o) noexcept : inner_(std::move(o.inner_)), since_(o.since_) {}
    FlagWatch& operator=(FlagWatch&&) = delete;
    ~FlagWatch() {
      if (inner_) inner_->marks.unwatch(since_);
    }
    uint64_t since() const { return since_; }

   private:
    friend class Store;
    explicit FlagWatch(std::shared_ptr<Inner> inner) : inner_(std::move(inner)), since_(inner_->marks.watch()) {}
    std::shared_ptr<Inner> inner_;
    uint64_t since_;
  };
  FlagWatch watch_flags() const { return FlagWatch(inner_); }

  // Where the rows the thread entries lack lie (unfilled_threads.hpp); null where the writer
  // does not note them.
  UnfilledThreads* unfilled_threads() const { return inner_->noting ? &inner_->unfilled : nullptr; }
  // The user's flag writes while syncs watch; marked and read with the writer's lock held.
  FlagMarks& flag_marks() const { return inner_->marks; }

  Store() = default;  // an empty handle; only open_store makes a usable one
  explicit operator bool() const { return inner_ != nullptr; }
  // Opened from media that takes no writes: everything cached reads, every write fails as
  // DbReadOnly, and nothing runs in the background.
  bool read_only() const { return inner_->read_only; }
  // Closes the connections for every handle, at the program's exit: waits for the
  // operation under way, then every later one fails with db::kClosed and writes nothing.
  void close() const;
  // Whether another thread waits for lock(): a long write in batches lets it go between them.
  bool lock_wanted() const { return inner_->waiting.load() > 0; }
  Lock lock() const {
    ++inner_->waiting;
    Lock held(inner_->mutex, inner_->conn);
    --inner_->waiting;
    return held;
  }
  // A short read outside any write transaction (a setting, an account, a kept row): waits
  // only while every pooled connection is in use, never for a write. The connection given
  // back last is lent first, its pages still cached.
  Read read() const;
  // How many connections the short reads' pool holds at most.
  static constexpr int kPooledReads = 4;
  // Opens the short reads' pool to its full size and has every read-only connection (the
  // pool's, the lists', the searches') read the schema, which a connection otherwise does
  // at its first statement: some milliseconds each, paid by the window's first calls at the
  // start. Nothing is read that an answer could take stale. Safe beside any other use.
  void open_reads() const;
  // The read-only connection of the searches, with its own lock: a long search never
  // holds up the other operations (WAL readers and the writer do not wait for each
  // other). Without a second connection (an in-memory database), the one connection.
  Lock read_lock() const {
    if (!inner_->reader.raw()) return lock();
    return Lock(inner_->read_mutex, inner_->reader);
  }
  // The read-only connection of the message lists: a list reads what was last committed
  // and never waits for a write (a sync's batch, the index filler's, a WAL checkpoint)
  // nor for a search. Without a second connection, the one connection.
  Lock list_lock() const {
    if (!inner_->lister.raw()) return lock();
    return Lock(inner_->list_mutex, inner_->lister);
  }

 private:
  friend Result<Store> open_store(const std::filesystem::path& path);
  struct Inner {
    std::mutex mutex;
    std::atomic<int> waiting = 0;  // threads waiting for `mutex` in lock(): the filler lets them go first
    std::atomic<int> holds = 0;    // FillerHolds alive: the filler waits
    // The writer's notes of the rows the thread entries lack, declared before `conn` so that
    // they outlive it; the hook that takes them, after it so that it goes first (none on
    // read-only media).
    UnfilledThreads unfilled;
    db::Connection conn;
    std::unique_ptr<ThreadRowNotes> noting;
    std::mutex read_mutex;
    db::Connection reader;
    std::mutex list_mutex;
    db::Connection lister;
    // The log's checkpoints beside the writer's commits; null where no second connection
    // reaches the file (the writer's commits then checkpoint, as SQLite does by itself).
    std::unique_ptr<WalCheckpointer> checkpointer;
    // The short reads' pool: connections opened when first needed (or ahead), at most kPooled, given
    // back by each Read. `pool_path` is empty where no second connection reaches the file.
    static constexpr int kPooled = kPooledReads;
    std::filesystem::path pool_path;
    std::mutex pool_mutex;
    std::condition_variable pool_changed;
    std::vector<db::Connection> idle;
    int opened = 0;            // pooled connections alive, idle or leased
    bool pool_closed = false;  // close(): every lease given back closes its connection
    bool read_only = false;
    FlagMarks marks;
    std::jthread filler;  // fills the thread entries and the search index behind the writes
    ~Inner();
  };
  static void start_filler(const std::shared_ptr<Inner>& inner);
  std::shared_ptr<Inner> inner_;
};

// Creates the parent directory, opens the connection (WAL, foreign keys, 5 s busy
// timeout), creates the schema, applies the migrations the file lacks and registers
// bezdia.
Result<Store> open_store(const std::filesystem::path& path);

// The number PRAGMA user_version holds in a file that has every migration of this program.
int64_t store_schema_version();

// Deletes cached bodies of messages whose date text sorts before now minus `days`.
// Failures are dropped; header rows are never touched.
void prune_bodies(const Store& store, int64_t days);

}  // namespace tarvion
