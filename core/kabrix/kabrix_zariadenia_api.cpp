/*
 * Lists the paired devices through the typed request, which turns the reply into records, and
 * revokes one through the raw request, whose body is parsed here and reduced to one yes or no.
 * Failures of sending and of reading both come back as the error of the Result.
 */
#include "kabrix/kabrix_zariadenia_api.hpp"

#include <string>

#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_parovanie_api.hpp"
#include "kabrix/kabrix_path.hpp"

namespace tarvion {

Result<std::vector<KabrixZariadenie>> kabrix_devices(std::string_view base) {
  return kabrix_request_json<std::vector<KabrixZariadenie>>(KabrixMethod::Get, base,
                                                            kabrix_api_path("moje-zariadenia"));
}

bool reply_names_this_device(const json::Value& reply) {
  if (!reply.is_object()) return false;
  auto it = reply.find("toto");
  return it != reply.end() && it->is_boolean() && it->get<bool>();
}

Result<bool> kabrix_device_remove(std::string_view base, int64_t id) {
  auto reply = kabrix_request(KabrixMethod::Delete, base, kabrix_api_path("moje-zariadenia/" + std::to_string(id)),
                              {.bearer = KabrixBearer::ShortText});
  if (!reply) return fail(without_reply_prefix(std::move(reply.error())));
  // Parsed as a bare value, not as a record, so a reply such as [] or null reads as false instead
  // of failing.
  auto value = json::parse_value(reply->body);
  if (!value) return fail(json::reply_read_error(value.error()));
  return reply_names_this_device(*value);
}

}  // namespace tarvion
