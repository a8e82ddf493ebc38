// The companion platform's signatures in the settings document's list: the platform owns
// the rows whose source is "kabrix:" + its id; the user's own signatures stay as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core_error.hpp"
#include "kabrix/kabrix_podpisy.hpp"
#include "profile/profile.hpp"
#include "store/store.hpp"

namespace tarvion {

// Rebuilds the platform-owned part of `signatures` from `reply`: rows the reply lacks go,
// changed ones take the new name and cleaned HTML, new ones are appended with ids from
// `now_ms`, each above the last one given (so ids made in one pass never collide).
// Answers whether anything changed.
bool merge_kabrix_signatures(std::vector<Signature>& signatures, const std::vector<KabrixPodpis>& reply,
                             int64_t now_ms);

// Fetches the platform's signatures and merges them into the document as it stands at the
// save, so that a change made while the request ran is not lost; answers the document.
Result<Profile> import_kabrix_signatures(const Store& store);

}  // namespace tarvion
