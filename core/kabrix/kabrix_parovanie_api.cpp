/*
 * Sends the pairing POST and decodes its reply step by step, while the identity GET leaves both to
 * the shared JSON request. Pairing takes the longer way so that a failed request passes through
 * without_reply_prefix and an unreadable record through reply_read_error.
 */
#include "kabrix/kabrix_parovanie_api.hpp"

#include <string>

#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_path.hpp"

namespace tarvion {

CoreError without_reply_prefix(CoreError e) {
  // The frame keeps the client's own words beside its row's text.
  if (e.id == ErrorId::KabrixReplyCut) return kinded_error(e.kind, ErrorId::TimedOut, e.outside);
  return e;
}

Result<KabrixSparovanie> kabrix_pair(std::string_view base, std::string_view kod, std::string_view zariadenie) {
  // With redirects off, the pairing code is not carried on to another address.
  KabrixOptions options{.bearer = KabrixBearer::None,
                        .body = KabrixBody{{"kod", std::string(kod)}, {"zariadenie", std::string(zariadenie)}},
                        .follow_redirects = false};
  auto reply = kabrix_request(KabrixMethod::Post, base, kabrix_api_path("parovanie"), options);
  if (!reply) return fail(without_reply_prefix(std::move(reply.error())));
  auto record = json::from_text<KabrixSparovanie>(reply->body);
  // A reply that arrived but lacks, say, the token ends here, not in the branch above.
  if (!record) return fail(json::reply_read_error(record.error()));
  return std::move(*record);
}

Result<KabrixJa> kabrix_identity(std::string_view base) {
  return kabrix_request_json<KabrixJa>(KabrixMethod::Get, base, kabrix_api_path("ja"));
}

}  // namespace tarvion
