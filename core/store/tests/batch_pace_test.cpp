// A long write's batches: each is what the last one's pace fits in the time aimed at, at most
// twice the last one and within its bounds, whatever the batches took before.
#include "store/batch_pace.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

TEST(BatchPaceTest, EachBatchFollowsTheLastOnesPace) {
  using std::chrono::milliseconds;
  BatchPace pace(25'000, 500, 25'000);
  EXPECT_EQ(pace.rows(), 25'000);
  const struct {
    int64_t rows;
    milliseconds held;
    int64_t next;
  } steps[] = {
      {25'000, milliseconds(1000), 2'500},                                      // a large table's pace
      {2'500, milliseconds(10), 5'000},                                         // fast again: twice at most
      {5'000, milliseconds(0), 10'000},                                         // no time measured
      {10'000, milliseconds(20'000), 500},                                      // the least a batch takes
      {500, milliseconds(1), 1'000},       {25'000, milliseconds(50), 25'000},  // the most
  };
  for (const auto& s : steps) {
    pace.took(s.rows, s.held);
    EXPECT_EQ(pace.rows(), s.next) << s.rows << " rows in " << s.held.count() << " ms";
  }
}

}  // namespace
}  // namespace tarvion
