/*
 * Reads accounts and groups from the platform, uploads local ones and reports the result of a
 * sign-in test. The reads are plain GETs whose record type has to match the path. The upload turns
 * both lists into one JSON body and decodes the counts that come back. The status report goes
 * through the plain request because its reply is not decoded.
 */
#include "kabrix/kabrix_ucty_api.hpp"

#include <string>

#include "base/json_write.hpp"
#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_path.hpp"

namespace tarvion {

Result<std::vector<KabrixUcet>> kabrix_accounts(std::string_view base) {
  return kabrix_request_json<std::vector<KabrixUcet>>(KabrixMethod::Get, base, kabrix_api_path("ucty"));
}

Result<std::vector<KabrixUcetPrehlad>> kabrix_accounts_overview(std::string_view base) {
  // The endpoint is the same as for the full list; prehlad=1 goes with the shorter
  // KabrixUcetPrehlad, so query and type have to change together.
  return kabrix_request_json<std::vector<KabrixUcetPrehlad>>(KabrixMethod::Get, base,
                                                             kabrix_api_path("ucty", {{"prehlad", "1"}}));
}

Result<std::vector<KabrixSkupina>> kabrix_groups(std::string_view base) {
  return kabrix_request_json<std::vector<KabrixSkupina>>(KabrixMethod::Get, base, kabrix_api_path("skupiny"));
}

Result<NahratieVysledok> kabrix_upload_accounts(std::string_view base, const std::vector<AccountUpload>& ucty,
                                                const std::vector<GroupUpload>& skupiny) {
  // Accounts and groups share one body, and an empty list still goes out under its key.
  KabrixOptions options{.bearer = KabrixBearer::ShortText,
                        .body = KabrixBody{{"ucty", json::to_value(ucty)}, {"skupiny", json::to_value(skupiny)}}};
  return kabrix_request_json<NahratieVysledok>(KabrixMethod::Post, base, kabrix_api_path("ucty-nahrat"), options);
}

Status kabrix_account_status(std::string_view base, int64_t id, std::string_view stav, std::string_view poznamka) {
  KabrixOptions options{
      .bearer = KabrixBearer::ShortText,
      .body = KabrixBody{{"id", id}, {"stav", std::string(stav)}, {"poznamka", std::string(poznamka)}}};
  auto reply = kabrix_request(KabrixMethod::Post, base, kabrix_api_path("ucty-stav"), options);
  // Only a failed request is passed on; a reply body that reports a problem would go unnoticed.
  if (!reply) return fail(std::move(reply.error()));
  return {};
}

}  // namespace tarvion
