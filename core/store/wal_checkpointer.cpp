#include "store/wal_checkpointer.hpp"

#include <chrono>
#include <utility>

namespace tarvion {

namespace {

// How long the writes must have paused before the log file is emptied.
constexpr auto kQuiet = std::chrono::seconds(1);

}  // namespace

std::unique_ptr<WalCheckpointer> WalCheckpointer::start(const std::filesystem::path& path, db::Connection& writer) {
  auto own = db::Connection::open(path.string());
  if (!own) return nullptr;
  // The emptying waits for nobody: a writer or reader in the way makes it try again later.
  sqlite3_busy_timeout(own->raw(), 0);
  // A connection opens the log at its first read; a checkpoint on one that never read does nothing.
  if (!own->exec_batch("SELECT count(*) FROM sqlite_master")) return nullptr;
  std::unique_ptr<WalCheckpointer> c(new WalCheckpointer(std::move(*own), writer.raw()));
  // Replaces SQLite's automatic checkpoint, which is itself this hook.
  sqlite3_wal_hook(writer.raw(), &WalCheckpointer::on_commit, c.get());
  c->thread_ = std::jthread([self = c.get()](std::stop_token stop) { self->run(stop); });
  return c;
}

WalCheckpointer::~WalCheckpointer() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
  // The store is closing with its writer's lock held: the file takes the whole log, and the
  // log file is left empty, whichever connection closes last (a read-only one cannot).
  (void)sqlite3_wal_checkpoint_v2(own_.raw(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_wal_autocheckpoint(writer_, kPages);
}

int WalCheckpointer::on_commit(void* self, sqlite3* db, const char* schema, int pages) {
  auto* c = static_cast<WalCheckpointer*>(self);
  if (pages >= kWriterPages) {
    (void)sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
  {
    std::lock_guard lk(c->mutex_);
    c->written_ = true;
    if (pages < kPages) return SQLITE_OK;
    c->wanted_ = true;
  }
  c->changed_.notify_one();
  return SQLITE_OK;
}

void WalCheckpointer::run(std::stop_token stop) {
  std::unique_lock lk(mutex_);
  while (!stop.stop_requested()) {
    if (!wanted_) {
      const bool had_writes = std::exchange(written_, false);
      const auto woken = [&] { return wanted_ || written_; };
      // Nothing written since the file was emptied: asleep until the next commit.
      if (!had_writes) {
        changed_.wait(lk, stop, woken);
        continue;
      }
      if (!changed_.wait_for(lk, stop, kQuiet, woken) && !stop.stop_requested()) {
        // Quiet: copy what is left, then empty the file (that step takes the writer's lock,
        // so it comes only after the copy, which does not).
        lk.unlock();
        (void)sqlite3_wal_checkpoint_v2(own_.raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        const int rc = sqlite3_wal_checkpoint_v2(own_.raw(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        lk.lock();
        if (rc != SQLITE_OK) written_ = true;  // someone was in the way: the next quiet second tries again
      }
      continue;
    }
    wanted_ = false;
    lk.unlock();
    (void)sqlite3_wal_checkpoint_v2(own_.raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lk.lock();
  }
}

}  // namespace tarvion
