/*
 * Builds the built-in settings document and hands reading and writing to the shared JSON layer.
 */
#include "profile/profile.hpp"

#include "base/json_write.hpp"

namespace tarvion {

Profile default_profile() {
  Profile p;
  // A default-constructed Profile holds version 0, so the number is set here.
  p.version = 1;
  p.appearance = default_appearance();
  return p;
}

json::Read<Profile> profile_from_json(std::string_view text) { return json::from_text<Profile>(text); }
json::Read<Profile> profile_from_json(const json::Value& value) { return json::from_value<Profile>(value); }

void serialize_profile(const Profile& p, std::string& out) { json::write(out, p); }

std::string serialize_profile_response(Profile p) { return json::to_text(p); }

}  // namespace tarvion
