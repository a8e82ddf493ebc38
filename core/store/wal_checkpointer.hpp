// The write-ahead log's checkpoints beside the writer instead of inside its commits.
//
// SQLite's own automatic checkpoint runs in the commit that brings the log past its size:
// that commit then copies the log into the file and waits for the disk twice, so every
// ~1,000 pages one write took tens to hundreds of milliseconds (a first sync's header
// batch among them). Here the writer's commits only tell how long the log has grown; a
// connection of its own on a thread of its own copies it back (a passive checkpoint, which
// takes no lock the writer needs), and once the writes have paused it empties the log file
// (a truncating checkpoint), so the file does not keep the size of the longest burst.
// Should the log still run far past the size (readers holding old pages, a writer faster
// than the copy), the writer's commit checkpoints as SQLite's own would, so the log stays
// bounded whatever happens.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "store/db.hpp"

namespace tarvion {

class WalCheckpointer {
 public:
  // The log size (pages) that wakes the checkpointer: SQLite's own default.
  static constexpr int kPages = 1000;
  // The size past which the writer's commit checkpoints itself.
  static constexpr int kWriterPages = 8 * kPages;

  // Takes the checkpoints of `writer` (a WAL connection to `path`) over. Null when no
  // second connection can be opened: the writer then keeps checkpointing in its commits.
  static std::unique_ptr<WalCheckpointer> start(const std::filesystem::path& path, db::Connection& writer);
  // Stops the thread, checkpoints the whole log and empties its file, and gives the
  // checkpoints back to the writer's commits. Must not run while the writer commits (the
  // store holds its lock).
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

 private:
  WalCheckpointer(db::Connection own, sqlite3* writer) : own_(std::move(own)), writer_(writer) {}
  static int on_commit(void* self, sqlite3* db, const char* schema, int pages);
  void run(std::stop_token stop);

  db::Connection own_;
  sqlite3* writer_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool wanted_ = false;   // the log passed kPages since the last checkpoint began
  bool written_ = false;  // a commit since the log file was last emptied
  std::jthread thread_;
};

}  // namespace tarvion
