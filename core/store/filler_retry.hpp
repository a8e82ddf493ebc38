// Whether the search index filler goes on after a step. A store that another program (or
// another connection of this one) holds answers "database is locked" once the busy time-out
// has passed: the filler waits its turn and tries again, however often, because giving
// up left the index unfilled until the next start and every search meanwhile slow. Any
// other failure stops it at the third in a row; a step that worked starts the count again.
#pragma once

#include <chrono>

#include "base/core_error.hpp"

namespace tarvion {

// How long the filler rests after a step that held the store for `held`: a failure a few
// seconds, nothing left a quarter of a second. After a batch, as long as the batch while
// another operation waits for the store (a waiting operation is only woken when the lock
// is let go, and on a busy machine it may not run for a while: resting a fixed 2 ms let the
// filler take the lock again first, batch after batch, and a folder list waited close to a
// second); with nobody waiting, not at all, or an older store's index took twice its work
// and more to fill.
std::chrono::steady_clock::duration filler_pause(const Result<bool>& step, std::chrono::steady_clock::duration held,
                                                 bool others_waiting);

class FillerRetry {
 public:
  bool goes_on(const Result<bool>& step);

 private:
  int failures_ = 0;  // in a row, a busy store not counted
};

}  // namespace tarvion
