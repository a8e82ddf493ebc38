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

}  // namespace
}  // namespace tarvion
