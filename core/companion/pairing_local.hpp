// The local side of a pairing with the companion platform, shared by the pairing,
// switch-off and device-revocation commands: the platform's part of the settings
// document and the bearer token in this device's vault.
#pragma once

#include <string>
#include <string_view>

#include "profile/profile.hpp"
#include "store/store.hpp"

namespace tarvion {

// Device setting: the normalised address the token was filed under at pairing, which
// may differ from the instance address the settings document records.
inline constexpr std::string_view kKabrixTokenUrlSetting = "kabrix_token_url";
// Device setting: the highest notification id this device has seen (a new pairing with
// another instance starts it again).
inline constexpr std::string_view kKabrixNotifSetting = "kabrix_notif_since";

// The address with every trailing "/" removed, nothing else changed.
std::string without_trailing_slashes(std::string s);

// Whether the instance address a pairing reply names is the address the user typed: the
// same scheme, host (IDNA, lower case) and port. Loopback names are not one another: a reply
// names the address it was reached at.
bool names_the_typed_instance(std::string_view typed, std::string_view instance);

// Removes every signature whose source begins with "kabrix:" (byte-exact).
void drop_kabrix_signatures(Profile& p);
// The platform section back to its empty value: texts empty, lists empty, flags false.
void reset_kabrix_settings(Profile& p);

// Removes the token under the recorded address `profile_url` and under the address it was
// filed under at pairing; errors are ignored, so no bearer token outlives the pairing.
void forget_pairing_tokens(const Store& store, std::string_view profile_url);

}  // namespace tarvion
