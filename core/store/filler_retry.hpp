// Whether the search index filler goes on after a step. A store that another program (or
// another connection of this one) holds answers "database is locked" once the busy time-out
// has passed: the filler waits its turn and tries again, however often, because giving
// up left the index unfilled until the next start and every search meanwhile slow. Any
// other failure stops it at the third in a row; a step that worked starts the count again.
#pragma once

#include "base/core_error.hpp"

namespace tarvion {

class FillerRetry {
 public:
  bool goes_on(const Result<bool>& step);

 private:
  int failures_ = 0;  // in a row, a busy store not counted
};

}  // namespace tarvion
