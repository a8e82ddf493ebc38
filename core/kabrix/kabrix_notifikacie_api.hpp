// The platform's notifications: one GET that always names a starting id.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/core_error.hpp"
#include "kabrix/kabrix_zariadenia.hpp"

namespace tarvion {

// GET "notifikacie?since=N"; the platform answers the notifications above N and its max_id.
Result<KabrixNotifikacie> kabrix_notifications(std::string_view base, int64_t since);

}  // namespace tarvion
