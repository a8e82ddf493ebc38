/*
 * Works on the settings document by member name, through the member table of its JSON record. A
 * row added to that table is known here at once, and the front end may write it unless
 * back_end_member lists its name.
 */
#include "profile/profile_members.hpp"

#include <algorithm>
#include <tuple>

#include "base/json_write.hpp"

namespace tarvion {
namespace {

template <class F>
void each_member(F&& f) {
  // The fold calls f once per row, in table order. f must be generic, since the rows hold pointers
  // to members of different types.
  std::apply([&](const auto&... m) { (f(m), ...); }, json::Record<Profile>::members);
}

}  // namespace

bool back_end_member(std::string_view name) {
  return name == "version" || name == "devices" || name == "snoozes" || name == "updated_at";
}

std::vector<std::string> front_end_members() {
  std::vector<std::string> out;
  each_member([&](const auto& m) {
    if (!back_end_member(m.key)) out.emplace_back(m.key);
  });
  return out;
}

std::optional<std::string> unknown_member(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    bool known = false;
    // Back-end names such as "version" count as known here; take_members passes over them later.
    each_member([&](const auto& m) { known = known || m.key == n; });
    if (!known) return n;
  }
  return std::nullopt;
}

bool take_members(Profile& to, const Profile& from, const std::vector<std::string>& names) {
  bool changed = false;
  each_member([&](const auto& m) {
    if (back_end_member(m.key) || std::find(names.begin(), names.end(), m.key) == names.end()) return;
    // Comparing JSON text gives one test that suits every member type. The copy replaces the
    // member whole, so a list is not merged item by item.
    if (json::to_text(to.*m.ptr) != json::to_text(from.*m.ptr)) changed = true;
    to.*m.ptr = from.*m.ptr;
  });
  return changed;
}

}  // namespace tarvion
