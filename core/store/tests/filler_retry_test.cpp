#include <gtest/gtest.h>

#include <vector>

#include "store/filler_retry.hpp"

namespace tarvion {
namespace {

// A store held by another program is waited for however long it takes; other failures
// stop the filler at the third in a row, and a step that worked starts the count again.
TEST(FillerRetry, ABusyStoreIsWaitedForOtherFailuresStopAtTheThird) {
  const Result<bool> busy = fail(kinded_error(CoreErrorKind::Db, ErrorId::DbLocked, "database is locked"));
  const Result<bool> broken = fail(db_error("disk I/O error", 10));
  const Result<bool> worked = true;
  struct Row {
    const char* what;
    std::vector<Result<bool>> steps;
    bool goes_on;  // after the last step
  } rows[] = {
      {"busy ten times", std::vector<Result<bool>>(10, busy), true},
      {"three failures", {broken, broken, broken}, false},
      {"busy between failures", {broken, busy, broken, busy, busy}, true},
      {"busy after two failures, then the third", {broken, broken, busy, broken}, false},
      {"a step that worked between", {broken, broken, worked, broken, broken}, true},
  };
  for (const Row& r : rows) {
    FillerRetry retry;
    bool on = true;
    for (const auto& step : r.steps) on = retry.goes_on(step);
    EXPECT_EQ(on, r.goes_on) << r.what;
  }
}

// Between batches the filler rests only while an operation waits for the store: resting
// as long as each batch whatever came kept an older store's index unfilled for twice its
// work at least, with nobody to let go first.
TEST(FillerRetry, RestsBetweenBatchesOnlyWhileAnotherWaits) {
  using std::chrono::milliseconds;
  const Result<bool> broken = fail(db_error("disk I/O error", 10));
  struct Row {
    const char* what;
    Result<bool> step;
    milliseconds held;
    bool others_waiting;
    milliseconds pause;
  } rows[] = {
      {"a failure", broken, milliseconds(3), false, milliseconds(5000)},
      {"nothing left", true, milliseconds(1), false, milliseconds(250)},
      {"nothing left, another waits", true, milliseconds(1), true, milliseconds(250)},
      {"a batch, nobody waits", false, milliseconds(40), false, milliseconds(0)},
      {"a batch, another waits", false, milliseconds(40), true, milliseconds(40)},
      {"a short batch, another waits", false, milliseconds(0), true, milliseconds(2)},
  };
  for (const Row& r : rows) EXPECT_EQ(filler_pause(r.step, r.held, r.others_waiting), r.pause) << r.what;
}

}  // namespace
}  // namespace tarvion
