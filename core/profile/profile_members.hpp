// The members of the settings document by name, as the front end names the parts it
// changed. A save from the front end is a change of named members, applied to the
// document read anew under the profile lock, so that whatever another writer stored
// since the front end read its copy (a pulled copy, an import, a snooze) stays.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile.hpp"

namespace tarvion {

// Members that only the back end writes: the document's version, this user's devices
// (the settings sync keeps them), the snoozes (snoozing and waking) and the save stamp.
bool back_end_member(std::string_view name);

// Every member the front end may write, in declaration order.
std::vector<std::string> front_end_members();

// The first name that is no member of the document, if any.
std::optional<std::string> unknown_member(const std::vector<std::string>& names);

// Copies each named member of `from` into `to`; names of back-end members and unknown
// names are passed over. Answers whether anything differed.
bool take_members(Profile& to, const Profile& from, const std::vector<std::string>& names);

}  // namespace tarvion
