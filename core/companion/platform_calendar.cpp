/*
 * Answers calendar and work item requests, loading the settings document on every call so that a
 * changed address or firm choice counts from the next request.
 */
#include "companion/platform_calendar.hpp"

#include <string>

#include "kabrix/kabrix_kalendar_api.hpp"
#include "profile/profile_store.hpp"

namespace tarvion {

Result<KabrixKalendar> platform_calendar(const Store& store, std::string_view od, std::string_view do_) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  return kabrix_calendar(p->kabrix.url, od, do_, p->kabrix.firmy);
}

Result<KabrixPolozka> platform_item(const Store& store, std::string_view typ, int64_t id, int64_t partner) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  // Without an address there is nowhere to ask, so this ends with KabrixNotSet before a path is
  // built.
  if (p->kabrix.url.empty()) return fail(filled_error(CoreErrorKind::Other, ErrorId::KabrixNotSet));
  return kabrix_item(p->kabrix.url, kabrix_item_path(typ, id, partner));
}

}  // namespace tarvion
