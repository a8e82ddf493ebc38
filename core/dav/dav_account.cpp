/*
 * Supplies the server addresses an account starts from and the strings that identify it.
 */
#include "dav/dav_account.hpp"

#include "base/unicode_text.hpp"

namespace tarvion {

DavPreset dav_preset(std::string_view provider) {
  if (provider == "fastmail") return {"https://carddav.fastmail.com", "https://caldav.fastmail.com"};
  if (provider == "icloud") return {"https://contacts.icloud.com", "https://caldav.icloud.com"};
  return {};
}

std::string dav_url_or_preset(std::string_view typed, std::string_view preset) {
  std::string_view url = trim_white(typed);
  // A typed address of blanks alone counts as none; without a preset the result is then empty.
  return std::string(url.empty() ? preset : url);
}

std::string dav_account_id(std::chrono::system_clock::time_point now) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // The id rests on the time alone: two calls with the same `now` give the same id.
  return "dav-" + std::to_string(ns < 0 ? 0 : ns);
}

std::string dav_key(std::string_view id) { return "dav:" + std::string(id); }

}  // namespace tarvion
