/*
 * Sizes the next batch from the pace of the last one.
 */
#include "store/batch_pace.hpp"

#include <algorithm>

namespace tarvion {

void BatchPace::took(int64_t rows, std::chrono::nanoseconds held) {
  if (rows <= 0) return;
  // 1000 rows in 200 ms give 500; the microsecond floor prevents division by zero.
  const double fits = static_cast<double>(rows) * std::chrono::duration<double>(kAim).count() /
                      std::max(std::chrono::duration<double>(held).count(), 1e-6);
  rows_ = std::clamp(std::min(static_cast<int64_t>(fits), 2 * rows), least_, most_);
}

}  // namespace tarvion
