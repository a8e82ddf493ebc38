/*
 * Builds the paths of the calendar and of one work item, and reads the replies through
 * kabrix_request_json with its default options.
 */
#include "kabrix/kabrix_kalendar_api.hpp"

#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_path.hpp"

namespace tarvion {

Result<KabrixKalendar> kabrix_calendar(std::string_view base, std::string_view od, std::string_view do_,
                                       const std::vector<int64_t>& firm_ids) {
  // ws_query begins with "&", so it can only follow a path that already has a query; ids 3 and 7
  // append "&ws=3,7".
  const std::string path =
      kabrix_api_path("kalendar", {{"od", std::string(od)}, {"do", std::string(do_)}}) + ws_query(firm_ids);
  return kabrix_request_json<KabrixKalendar>(KabrixMethod::Get, base, path);
}

std::string kabrix_item_path(std::string_view typ, int64_t id, int64_t partner) {
  KabrixQuery query{{"typ", std::string(typ)}, {"id", std::to_string(id)}};
  // A partner of 0 or below means none and is left out.
  if (partner > 0) query.emplace_back("partner", std::to_string(partner));
  return kabrix_api_path("polozka", query);
}

Result<KabrixPolozka> kabrix_item(std::string_view base, std::string_view path) {
  return kabrix_request_json<KabrixPolozka>(KabrixMethod::Get, base, path);
}

}  // namespace tarvion
