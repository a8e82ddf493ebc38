#include "companion/pairing_local.hpp"

#include <algorithm>
#include <string>

#include "kabrix/kabrix.hpp"
#include "profile/profile_store.hpp"
#include "store/device_settings.hpp"

namespace tarvion {

std::string without_trailing_slashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

void drop_kabrix_signatures(Profile& p) {
  std::erase_if(p.signatures, [](const Signature& s) { return s.source.starts_with("kabrix:"); });
}

void reset_kabrix_settings(Profile& p) { p.kabrix = KabrixNastavenie{}; }

void forget_pairing_tokens(const Store& store, std::string_view profile_url) {
  if (!profile_url.empty()) (void)forget_kabrix_token(profile_url);
  auto filed = device_setting_get(store, kKabrixTokenUrlSetting);
  if (filed && *filed && !(*filed)->empty()) {
    (void)forget_kabrix_token(**filed);
    (void)device_setting_set(store, kKabrixTokenUrlSetting, "");
  }
}

}  // namespace tarvion
