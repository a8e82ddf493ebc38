/*
 * Fetches the signatures with one GET and decodes the reply, a list, into KabrixPodpis records.
 */
#include "kabrix/kabrix_podpisy_api.hpp"

#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_path.hpp"

namespace tarvion {

Result<std::vector<KabrixPodpis>> kabrix_signatures(std::string_view base) {
  return kabrix_request_json<std::vector<KabrixPodpis>>(KabrixMethod::Get, base, kabrix_api_path("podpisy"));
}

}  // namespace tarvion
