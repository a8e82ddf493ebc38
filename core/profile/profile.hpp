// The settings document: everything about the user's set-up that is the same on all of
// the user's devices. It always travels whole as one compact JSON text (the stored row,
// the sync blob, the front end's copy); every change is a load-change-save of the whole
// document (profile_store.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_read.hpp"
#include "profile/profile_dav.hpp"
#include "profile/profile_kabrix.hpp"
#include "profile/profile_lists.hpp"
#include "profile/profile_look.hpp"
#include "profile/profile_settings.hpp"

namespace tarvion {

// Default-constructed: every member at the value it takes when absent from a document
// that is read (`version` has none: a document without it is refused).
struct Profile {
  uint32_t version = 0;
  KabrixNastavenie kabrix;
  std::vector<DavAccount> dav;
  std::vector<std::string> account_order;  // carried opaquely
  std::string default_account;
  std::vector<Signature> signatures;
  std::vector<Rule> rules;
  Appearance appearance;
  std::vector<DeviceInfo> devices;
  std::vector<Group> groups;
  json::TextMap account_groups;  // lower-cased account e-mail -> group id
  SyncNastavenie sync;
  AiNastavenie ai;
  std::vector<Snooze> snoozes;
  SpamNastavenie spam;
  json::TextMap odpoved_na;  // lower-cased sender -> "from" / "reply_to"
  std::string updated_at;  // stamp of the last save_profile
};

// The built-in document, used while nothing is stored.
Profile default_profile();

// The one reader of the document, from stored text (errors with positions) or from an
// already parsed value (the argument of set_profile).
json::Read<Profile> profile_from_json(std::string_view text);
json::Read<Profile> profile_from_json(const json::Value& value);
inline json::Read<Profile> profile_from_json(const std::string& text) { return profile_from_json(std::string_view(text)); }
inline json::Read<Profile> profile_from_json(const char* text) { return profile_from_json(std::string_view(text)); }

// Appends the compact document to `out`.
void serialize_profile(const Profile& p, std::string& out);
// The same text as a command's reply body.
std::string serialize_profile_response(Profile p);

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::Profile> {
  using P = tarvion::Profile;
  static constexpr std::string_view name = "Profile";
  static constexpr auto members = std::tuple{req("version", &P::version),
                                             opt("kabrix", &P::kabrix),
                                             opt("dav", &P::dav),
                                             opt("account_order", &P::account_order),
                                             opt("default_account", &P::default_account),
                                             opt("signatures", &P::signatures),
                                             opt("rules", &P::rules),
                                             opt("appearance", &P::appearance),
                                             opt("devices", &P::devices),
                                             opt("groups", &P::groups),
                                             opt("account_groups", &P::account_groups),
                                             opt("sync", &P::sync),
                                             opt("ai", &P::ai),
                                             opt("snoozes", &P::snoozes),
                                             opt("spam", &P::spam),
                                             opt("odpoved_na", &P::odpoved_na),
                                             opt("updated_at", &P::updated_at)};
};
