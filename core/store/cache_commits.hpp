// Commits of what the cache holds as a copy of the server (header rows, a folder's
// UIDVALIDITY and mod-sequence, the flags the server was just given, an opened message's
// cleaned body): they need not wait until the disk has them. The
// write-ahead log keeps the file whole through a power cut either way and keeps the
// commits in their order, so what survives is the older state, which the next sync
// writes again; the next commit that does wait takes them along. Every other write of
// the store keeps its full wait.
#pragma once

#include <cstdint>
#include <optional>

#include "store/db.hpp"

namespace tarvion {

// synchronous=NORMAL on the connection while this lives (in WAL mode only), the level
// it had after.
class CacheCommits {
 public:
  explicit CacheCommits(db::Connection& c);
  ~CacheCommits();
  CacheCommits(const CacheCommits&) = delete;
  CacheCommits& operator=(const CacheCommits&) = delete;

 private:
  db::Connection& c_;
  std::optional<int64_t> before_;
};

}  // namespace tarvion
