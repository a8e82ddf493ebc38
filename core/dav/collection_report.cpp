#include "dav/collection_report.hpp"

#include "dav/dav_account.hpp"
#include "dav/dav_request.hpp"
#include "dav/dav_xml.hpp"
#include "dav/web_page_reply.hpp"
#include "vault/vault.hpp"

namespace tarvion {

Result<std::string> dav_authorization(const DavAccount& account) {
  auto password = vault_get(dav_key(account.id));
  if (!password) return fail(std::move(password.error()));
  return basic_auth_header(account.username, *password);
}

Result<std::string> collection_report(const DavAccount& account, const Collection& c, std::string_view body,
                                      std::string_view depth) {
  auto auth = dav_authorization(account);
  if (!auth) return fail(std::move(auth.error()));
  return dav_request("REPORT", c.href, *auth, depth, body);
}

CoreError not_multistatus(std::string_view reply, bool calendar) {
  if (auto page = web_page_error(reply, calendar)) return std::move(*page);
  return filled_error(CoreErrorKind::Other, ErrorId::DavNotMultistatus);
}

Result<std::vector<std::string>> whole_values(const Result<std::string>& reply, std::string_view name) {
  if (!reply) return fail(reply.error());
  auto values = whole_multistatus_values(*reply, name);
  if (!values) return fail(not_multistatus(*reply, name == "calendar-data"));
  return std::move(*values);
}

}  // namespace tarvion
