// How many rows the next batch of a long write takes, so that each batch holds the store's
// lock about a tenth of a second whatever the rows cost: a batch's cost per row grows with
// the table it writes (its rows' pages lie all over it, and a large batch's log is copied
// back within its commit), so a fixed count that took 60 ms at the start of a million rows
// held the lock up to a second at their end, and every other write waited for it.
#pragma once

#include <chrono>
#include <cstdint>

namespace tarvion {

class BatchPace {
 public:
  // The first batch takes `first` rows; none fewer than `least` nor more than `most`.
  BatchPace(int64_t first, int64_t least, int64_t most) : rows_(first), least_(least), most_(most) {}
  int64_t rows() const { return rows_; }
  // A batch of `rows` rows held the lock this long: the next one takes what that pace fits in
  // the time aimed at, at most twice as many (one fast batch, a span of rows with little to
  // write, does not make the next one long).
  void took(int64_t rows, std::chrono::nanoseconds held);

  static constexpr std::chrono::milliseconds kAim{100};

 private:
  int64_t rows_, least_, most_;
};

}  // namespace tarvion
