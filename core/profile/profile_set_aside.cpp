/*
 * Compares two device settings, the moment of the last setting-aside and the moment last told, and
 * answers the first only while they differ.
 */
#include "profile/profile_set_aside.hpp"

#include "store/device_settings.hpp"

namespace tarvion {

Result<std::optional<std::string>> take_set_aside_notice(const Store& store) {
  auto at = device_setting_get(store, "profile_poskodeny_cas");
  if (!at) return fail(at.error());
  if (!*at || (*at)->empty()) return std::optional<std::string>{};
  auto told = device_setting_get(store, "profile_poskodeny_ohlasene");
  if (!told) return fail(told.error());
  if (*told == *at) return std::optional<std::string>{};
  // Recorded as told before it is answered: when this write fails, the moment stays news for the
  // next call.
  if (auto st = device_setting_set(store, "profile_poskodeny_ohlasene", **at); !st) return fail(st.error());
  return *at;
}

}  // namespace tarvion
