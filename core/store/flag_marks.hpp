// The user's own flag writes (a star, a read mark) made while a sync is under way. A sync
// asks the server for the folder's flags and writes them into the cache later; a change the
// user made in between (its STORE on another session, its cache write first) would be taken
// back by those older flags until the next sync. A sync watches from before it asks, and its
// flag writes put back what the user marked since, in the same transaction, so no reader ever
// sees the older flags. With no sync watching nothing is kept.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tarvion {

// One message's flags as the user last set them while a sync watched.
struct FlagMark {
  uint32_t uid = 0;
  std::optional<bool> seen;
  std::optional<bool> flagged;
};

class FlagMarks {
 public:
  // A sync starts watching: the marks made from now on are its to put back.
  uint64_t watch();
  // The watch taken at `since` ends; marks no watch still needs go.
  void unwatch(uint64_t since);
  // The user set `column` ("seen" or "flagged") of these messages. Called with the store's
  // writer lock held, beside the write itself, so a sync's write sees either both or neither.
  void mark(std::string_view account_id, std::string_view folder, std::span<const uint32_t> uids,
            std::string_view column, bool value);
  // What the user marked in the folder after `since`, for a sync's write to put back.
  std::vector<FlagMark> since(std::string_view account_id, std::string_view folder, uint64_t since) const;

 private:
  struct Kept {
    uint64_t seq = 0;  // the latest of its flags' marks
    std::optional<std::pair<uint64_t, bool>> seen, flagged;
  };
  using Key = std::tuple<std::string, std::string, uint32_t>;
  mutable std::mutex mutex_;
  uint64_t seq_ = 0;
  std::multiset<uint64_t> watching_;
  std::map<Key, Kept> kept_;
};

}  // namespace tarvion
