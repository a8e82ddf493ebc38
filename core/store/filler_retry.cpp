#include "store/filler_retry.hpp"

namespace tarvion {

namespace {
constexpr int kFailuresToStop = 3;
}

bool FillerRetry::goes_on(const Result<bool>& step) {
  if (step) {
    failures_ = 0;
    return true;
  }
  if (step.error().id == ErrorId::DbLocked) return true;
  return ++failures_ < kFailuresToStop;
}

}  // namespace tarvion
