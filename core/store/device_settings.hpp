// Values that belong to this device and never travel with the synced settings (table
// `device_settings`, created on demand), one text per key: "device_id", "sync",
// "kabrix_notif_since", "google_kontakty_dovod", "pisane_adresy:" + an account id, and
// "profile_poskodeny" with "profile_poskodeny_cas" (a damaged settings document set aside,
// and when) and "profile_poskodeny_ohlasene" (the moment the page was last told of).
// Nothing deletes a key; callers store the empty text instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "store/db.hpp"
#include "store/store.hpp"

namespace tarvion {

// Nothing when the key was never written.
Result<std::optional<std::string>> device_setting_get(const Store& store, std::string_view key);
Status device_setting_set(const Store& store, std::string_view key, std::string_view value);
// The same on a connection whose lock the caller holds already.
Status device_setting_put(db::Connection& c, std::string_view key, std::string_view value);

}  // namespace tarvion
