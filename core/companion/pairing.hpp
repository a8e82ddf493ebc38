// Pairing this device with the companion platform, unpairing it, and the switch of the
// platform's features. The token lives only in this device's vault, filed under the
// address the user typed; the settings document records the instance the platform named.
// Each answers the settings document as stored afterwards.
#pragma once

#include <string_view>

#include "base/core_error.hpp"
#include "kabrix/kabrix_parovanie_api.hpp"
#include "profile/profile.hpp"
#include "store/store.hpp"

namespace tarvion {

// A pairing under another address replaces the earlier one (its token forgotten); a
// pairing with the same instance keeps the chosen firms, mail accounts and the Google
// contacts switch; another instance starts the notification watermark again.
Result<Profile> pair_with_kabrix(const Store& store, std::string_view url, std::string_view kod,
                                 std::string_view zariadenie);
// The tokens forgotten, the platform's section emptied and its signatures dropped.
Result<Profile> unpair_kabrix(const Store& store);
// On: the features are used again. Off: as unpairing, and the platform's contacts go too.
Result<Profile> switch_kabrix_features(const Store& store, bool on);
// Who the platform at the address in the settings document says this device is paired as.
Result<KabrixJa> paired_identity(const Store& store);

}  // namespace tarvion
