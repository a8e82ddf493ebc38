/*
 * Turns the starting id into decimal text in the query and has the shared JSON request decode the
 * reply into KabrixNotifikacie.
 */
#include "kabrix/kabrix_notifikacie_api.hpp"

#include <string>

#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_path.hpp"

namespace tarvion {

Result<KabrixNotifikacie> kabrix_notifications(std::string_view base, int64_t since) {
  return kabrix_request_json<KabrixNotifikacie>(KabrixMethod::Get, base,
                                                kabrix_api_path("notifikacie", {{"since", std::to_string(since)}}));
}

}  // namespace tarvion
