// The news that a damaged settings document was set aside (device setting
// "profile_poskodeny_cas", written by the save that replaced it), told once: the page says
// so a single time, and a later setting-aside is news again.
#pragma once

#include <optional>
#include <string>

#include "base/core_error.hpp"
#include "store/store.hpp"

namespace tarvion {

// The moment of the last setting-aside when it was not told before (then it counts as
// told: "profile_poskodeny_ohlasene"); nothing otherwise.
Result<std::optional<std::string>> take_set_aside_notice(const Store& store);

}  // namespace tarvion
