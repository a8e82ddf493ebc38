// Merging the companion platform's signatures into the settings document's list.
#pragma once

#include <cstdint>
#include <vector>

#include "kabrix/kabrix_podpisy.hpp"
#include "profile/profile.hpp"

namespace tarvion::app {

// Rebuilds the platform-owned part ("kabrix:" + id) of `signatures` from `reply`: rows
// the reply lacks go, changed ones take the new name and cleaned HTML, new ones are
// appended with ids from `now_ms`, each above the last one given (so ids made in one
// pass never collide). Answers whether anything changed.
bool merge_kabrix_signatures(std::vector<Signature>& signatures, const std::vector<KabrixPodpis>& reply,
                             int64_t now_ms);

}  // namespace tarvion::app
