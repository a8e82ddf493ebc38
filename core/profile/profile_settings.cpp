/*
 * Plain readings of stored values: an out-of-range number is replaced in the answer, and the
 * record itself stays unchanged.
 */
#include "profile/profile_settings.hpp"

namespace tarvion {

bool prefetch_enabled(const SyncNastavenie& s) { return s.prilohy == "automaticky"; }

uint32_t prefetch_days(const SyncNastavenie& s) { return s.prilohy_dni == 0 ? 1 : s.prilohy_dni; }

uint32_t spam_threshold(const SpamNastavenie& s) { return s.prah >= 2 && s.prah <= 20 ? s.prah : 5; }

}  // namespace tarvion
