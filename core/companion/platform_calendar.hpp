// The companion platform's calendar and its work items (a task or a ticket) for this
// device's pairing and firm choice, read afresh on every call and kept nowhere.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/core_error.hpp"
#include "kabrix/kabrix_kalendar.hpp"
#include "store/store.hpp"

namespace tarvion {

// The days from `od` to `do_` as the platform reads them.
Result<KabrixKalendar> platform_calendar(const Store& store, std::string_view od, std::string_view do_);
// One work item; a partner above 0 names the partner instance it lives on. Refused
// before any request while this device is not paired.
Result<KabrixPolozka> platform_item(const Store& store, std::string_view typ, int64_t id, int64_t partner);

}  // namespace tarvion
