/*
 * Reads the platform's address book and the relayed Google contacts, and posts new and changed
 * contacts. Both posts turn their record into a body with record_body and use the short not-paired
 * text, while the reads keep the default options.
 */
#include "kabrix/kabrix_kontakty_api.hpp"

#include "base/json_write.hpp"
#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_path.hpp"

namespace tarvion {
namespace {

// Every member of the record, a none as null; kabrix_request orders the keys.
template <class T>
KabrixBody record_body(const T& record) {
  const json::Value object = json::to_value(record);
  KabrixBody body;
  for (auto it = object.begin(); it != object.end(); ++it) body.emplace(it.key(), it.value());
  return body;
}

}  // namespace

Result<KabrixKontakty> kabrix_contacts(std::string_view base, const std::vector<int64_t>& firm_ids) {
  // The "x=1" pair gives the path a query, so that the "&ws=" of ws_query has something to follow.
  return kabrix_request_json<KabrixKontakty>(KabrixMethod::Get, base,
                                             kabrix_api_path("kontakty", {{"x", "1"}}) + ws_query(firm_ids));
}

Result<GoogleKontakty> kabrix_google_contacts(std::string_view base) {
  return kabrix_request_json<GoogleKontakty>(KabrixMethod::Get, base, kabrix_api_path("google-kontakty"));
}

Result<NovyKontaktVysledok> kabrix_new_contact(std::string_view base, const std::vector<int64_t>& firm_ids,
                                               NovyKontakt contact) {
  // With firm ids 12 and 5 an unset ws becomes 12; a ws already set stays, and without ids it goes
  // out as null. The contact is taken by value, so a caller's own copy is not changed.
  if (!contact.ws && !firm_ids.empty()) contact.ws = firm_ids.front();
  return kabrix_request_json<NovyKontaktVysledok>(KabrixMethod::Post, base, kabrix_api_path("kontakty-novy"),
                                                  {.bearer = KabrixBearer::ShortText, .body = record_body(contact)});
}

Status kabrix_update_contact(std::string_view base, const UpravaKontaktu& change) {
  // The reply body is not read: a status below 400 is enough for success, whatever text comes with
  // it.
  auto reply = kabrix_request(KabrixMethod::Post, base, kabrix_api_path("kontakty-upravit"),
                              {.bearer = KabrixBearer::ShortText, .body = record_body(change)});
  if (!reply) return fail(std::move(reply.error()));
  return {};
}

}  // namespace tarvion
