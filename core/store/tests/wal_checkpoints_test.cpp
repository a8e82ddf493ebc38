// The write-ahead log's checkpoints: no writer's commit waits for one, the log stays
// bounded under a long run of writes, is emptied once they pause, and the file holds
// everything after close().
#include "store/store.hpp"
#include "store/wal_checkpointer.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

// A VFS over the default one that sees each sync of a main database file: the syncs of the
// thread named `writer` are counted, those of every other thread wait while `held` is set
// (at most a minute, so that a fault shows as a failure, not a hang). Only a checkpoint
// syncs the database file itself: a commit in WAL mode syncs the log.
struct SyncWatch {
  std::mutex m;
  std::condition_variable cv;
  std::thread::id writer;
  int writer_syncs = 0;
  int waiting = 0;  // other threads' syncs held now
  bool held = false;
};
SyncWatch* g_sync_watch = nullptr;
sqlite3_vfs* g_default_vfs = nullptr;

struct WatchedFile {
  sqlite3_file base;
  bool main_db;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
WatchedFile* watched(sqlite3_file* f) { return reinterpret_cast<WatchedFile*>(f); }

int on_sync(sqlite3_file* f, int flags) {
  if (watched(f)->main_db && g_sync_watch) {
    std::unique_lock lk(g_sync_watch->m);
    if (std::this_thread::get_id() == g_sync_watch->writer) {
      ++g_sync_watch->writer_syncs;
    } else if (g_sync_watch->held) {
      ++g_sync_watch->waiting;
      g_sync_watch->cv.notify_all();
      g_sync_watch->cv.wait_for(lk, std::chrono::minutes(1), [] { return !g_sync_watch->held; });
      --g_sync_watch->waiting;
    }
  }
  return watched(f)->real()->pMethods->xSync(watched(f)->real(), flags);
}

sqlite3_io_methods watched_methods() {
  sqlite3_io_methods m{};
  m.iVersion = 3;
  m.xClose = [](sqlite3_file* f) { return watched(f)->real()->pMethods->xClose(watched(f)->real()); };
  m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return watched(f)->real()->pMethods->xRead(watched(f)->real(), b, n, o);
  };
  m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return watched(f)->real()->pMethods->xWrite(watched(f)->real(), b, n, o);
  };
  m.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
    return watched(f)->real()->pMethods->xTruncate(watched(f)->real(), n);
  };
  m.xSync = on_sync;
  m.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
    return watched(f)->real()->pMethods->xFileSize(watched(f)->real(), n);
  };
  m.xLock = [](sqlite3_file* f, int l) { return watched(f)->real()->pMethods->xLock(watched(f)->real(), l); };
  m.xUnlock = [](sqlite3_file* f, int l) { return watched(f)->real()->pMethods->xUnlock(watched(f)->real(), l); };
  m.xCheckReservedLock = [](sqlite3_file* f, int* r) {
    return watched(f)->real()->pMethods->xCheckReservedLock(watched(f)->real(), r);
  };
  m.xFileControl = [](sqlite3_file* f, int op, void* a) {
    return watched(f)->real()->pMethods->xFileControl(watched(f)->real(), op, a);
  };
  m.xSectorSize = [](sqlite3_file* f) { return watched(f)->real()->pMethods->xSectorSize(watched(f)->real()); };
  m.xDeviceCharacteristics = [](sqlite3_file* f) {
    return watched(f)->real()->pMethods->xDeviceCharacteristics(watched(f)->real());
  };
  m.xShmMap = [](sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
    return watched(f)->real()->pMethods->xShmMap(watched(f)->real(), i, sz, ext, p);
  };
  m.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
    return watched(f)->real()->pMethods->xShmLock(watched(f)->real(), o, n, fl);
  };
  m.xShmBarrier = [](sqlite3_file* f) { watched(f)->real()->pMethods->xShmBarrier(watched(f)->real()); };
  m.xShmUnmap = [](sqlite3_file* f, int d) { return watched(f)->real()->pMethods->xShmUnmap(watched(f)->real(), d); };
  m.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
    return watched(f)->real()->pMethods->xFetch(watched(f)->real(), o, n, p);
  };
  m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
    return watched(f)->real()->pMethods->xUnfetch(watched(f)->real(), o, p);
  };
  return m;
}
const sqlite3_io_methods kWatched = watched_methods();

int watched_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  auto* w = watched(f);
  w->base.pMethods = nullptr;
  w->main_db = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  int rc = g_default_vfs->xOpen(g_default_vfs, name, w->real(), flags, out_flags);
  if (w->real()->pMethods) w->base.pMethods = &kWatched;
  return rc;
}

// Installed as the default VFS for one test's life: every connection the store opens uses it.
class WatchedVfs {
 public:
  WatchedVfs() {
    g_default_vfs = sqlite3_vfs_find(nullptr);
    vfs_ = *g_default_vfs;
    vfs_.zName = "sync-watch";
    vfs_.szOsFile = static_cast<int>(sizeof(WatchedFile)) + g_default_vfs->szOsFile;
    vfs_.xOpen = watched_open;
    vfs_.pAppData = nullptr;
    sqlite3_vfs_register(&vfs_, 1);
    g_sync_watch = &watch;
  }
  ~WatchedVfs() {
    g_sync_watch = nullptr;
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(g_default_vfs, 1);
  }
  SyncWatch watch;

 private:
  sqlite3_vfs vfs_{};
};

// About `pages` pages of the log, in commits of about twenty pages each.
void write_pages(const Store& s, int pages) {
  for (int done = 0; done < pages; done += 20) {
    auto lk = s.lock();
    ASSERT_TRUE(
        lk->exec_batch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                       "INSERT INTO bulk SELECT randomblob(3900) FROM n"));
  }
}

int64_t log_bytes(const std::filesystem::path& p) {
  std::error_code ec;
  auto n = std::filesystem::file_size(p, ec);
  return ec ? 0 : static_cast<int64_t>(n);
}

Result<Store> store_with_bulk(const std::filesystem::path& path) {
  auto s = open_store(path);
  if (s) (void)s->lock()->exec_batch("CREATE TABLE bulk(b BLOB)");
  return s;
}

int64_t rows_in_file(const std::filesystem::path& path) {
  sqlite3* d = nullptr;
  sqlite3_open_v2(path.c_str(), &d, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  int64_t n = -1;
  if (sqlite3_prepare_v2(d, "SELECT count(*) FROM bulk", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(d);
  return n;
}

TEST(WalCheckpoints, CommitsGoOnWhileACheckpointWaitsForTheDisk) {
  testing::TempDir dir("wal");
  WatchedVfs vfs;
  auto s = store_with_bulk(dir / "tarvion.sqlite");
  ASSERT_TRUE(s) << core_error_display(s.error());
  {
    std::lock_guard lk(vfs.watch.m);
    vfs.watch.writer = std::this_thread::get_id();
    vfs.watch.held = true;
  }
  // Past the size that calls for a checkpoint, then on while that checkpoint is held in its sync.
  write_pages(*s, 1200);
  {
    std::unique_lock lk(vfs.watch.m);
    EXPECT_TRUE(vfs.watch.cv.wait_for(lk, std::chrono::seconds(30), [&] { return vfs.watch.waiting > 0; }))
        << "no checkpoint beside the writer";
  }
  write_pages(*s, 3000);
  {
    std::lock_guard lk(vfs.watch.m);
    EXPECT_GT(vfs.watch.waiting, 0) << "the checkpoint was let go before the writes ended";
    EXPECT_EQ(vfs.watch.writer_syncs, 0) << "a commit of the writer checkpointed";
    vfs.watch.held = false;
    vfs.watch.writer = {};
  }
  vfs.watch.cv.notify_all();
  s->close();
  EXPECT_EQ(rows_in_file(dir / "tarvion.sqlite"), 4200 / 20 * 20);
}

TEST(WalCheckpoints, TheLogStaysBoundedIsEmptiedWhenQuietAndTheFileHasAllAfterClose) {
  testing::TempDir dir("wal");
  const auto path = dir / "tarvion.sqlite";
  const auto wal = dir / "tarvion.sqlite-wal";
  auto s = store_with_bulk(path);
  ASSERT_TRUE(s) << core_error_display(s.error());
  constexpr int kWritten = 30000;  // pages, well past the bound
  int64_t largest = 0;
  for (int done = 0; done < kWritten; done += 1000) {
    write_pages(*s, 1000);
    largest = std::max(largest, log_bytes(wal));
  }
  // Well short of the pages written (a frame is a page and its 24-byte header): the writer's
  // own checkpoint past kWriterPages gives way to a pass of the checkpointer under way, so on a
  // busy machine, where that pass is slow, the log runs on past that size while it lasts (a
  // loaded CI machine saw 9,013 pages), and twice the size leaves room for it.
  EXPECT_LE(largest, int64_t{2} * WalCheckpointer::kWriterPages * (24 + 4096)) << "the log grew with the writes";
  // Once the writes pause the log file is emptied (waited for up to half a minute).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (log_bytes(wal) > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(log_bytes(wal), 0) << "the log was not emptied after the writes";
  write_pages(*s, 100);
  s->close();
  EXPECT_EQ(log_bytes(wal), 0);
  EXPECT_EQ(rows_in_file(path), (kWritten + 100) / 20 * 20);
}

// In memory no second connection reaches the database: the writer checkpoints as before.
TEST(WalCheckpoints, AStoreInMemoryWritesAndReadsAsBefore) {
  auto s = store_with_bulk(":memory:");
  ASSERT_TRUE(s) << core_error_display(s.error());
  write_pages(*s, 3000);
  auto lk = s->lock();
  auto st = lk->prepare("SELECT count(*) FROM bulk");
  ASSERT_TRUE(st && *st->step());
  EXPECT_EQ(st->int64(0), 3000);
}

}  // namespace
}  // namespace tarvion
