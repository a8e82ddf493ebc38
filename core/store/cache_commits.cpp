/*
 * Lowers the connection's synchronous level for the object's lifetime, but only after reading back
 * that the journal mode is WAL.
 */
#include "store/cache_commits.hpp"

#include <string>

namespace tarvion {

CacheCommits::CacheCommits(db::Connection& c) : c_(c) {
  auto mode = c_.prepare("PRAGMA journal_mode");
  if (!mode) return;
  if (auto row = mode->step(); !row || !*row || mode->text(0) != "wal") return;
  auto level = c_.prepare("PRAGMA synchronous");
  if (!level) return;
  if (auto row = level->step(); !row || !*row) return;
  before_ = level->int64(0);
  // Levels 0 and 1 are left alone; if the switch fails, the reset leaves the destructor nothing to
  // restore.
  if (*before_ > 1 && !c_.exec_batch("PRAGMA synchronous=NORMAL")) before_.reset();
}

CacheCommits::~CacheCommits() {
  if (before_ && *before_ > 1) (void)c_.exec_batch("PRAGMA synchronous=" + std::to_string(*before_));
}

}  // namespace tarvion
