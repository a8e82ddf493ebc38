// The platform's calendar for a range of days, and one work item (a task or a ticket).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "kabrix/kabrix_kalendar.hpp"

namespace tarvion {

// GET "kalendar?od=..&do=.." with the firm filter; od and do are query values as given.
Result<KabrixKalendar> kabrix_calendar(std::string_view base, std::string_view od, std::string_view do_,
                                       const std::vector<int64_t>& firm_ids);

// "polozka?typ=..&id=N", then "&partner=P" only for a partner above 0.
std::string kabrix_item_path(std::string_view typ, int64_t id, int64_t partner);

// GET `path` (from kabrix_item_path) read as one work item.
Result<KabrixPolozka> kabrix_item(std::string_view base, std::string_view path);

}  // namespace tarvion
