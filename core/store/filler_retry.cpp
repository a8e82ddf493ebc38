/*
 * Turns the outcome of one filler step into a rest time and a decision to go on.
 */
#include "store/filler_retry.hpp"

#include <algorithm>

namespace tarvion {

namespace {
constexpr int kFailuresToStop = 3;
}

std::chrono::steady_clock::duration filler_pause(const Result<bool>& step, std::chrono::steady_clock::duration held,
                                                 bool others_waiting) {
  using std::chrono::milliseconds;
  if (!step) return milliseconds(5000);
  if (*step) return milliseconds(250);
  if (!others_waiting) return milliseconds(0);
  // A 40 ms batch rests 40 ms, a 1 ms batch 2 ms.
  return std::max<std::chrono::steady_clock::duration>(milliseconds(2), held);
}

bool FillerRetry::goes_on(const Result<bool>& step) {
  if (step) {
    failures_ = 0;
    return true;
  }
  // A busy store neither adds to the count nor clears it: failure, busy, failure, failure stops.
  if (decided_kind(step.error()) == ErrorKind::InUse) return true;
  return ++failures_ < kFailuresToStop;
}

}  // namespace tarvion
