// What adding a CardDAV/CalDAV account starts from: the form (`DavInput`), the server
// addresses of the providers that have presets, the account id and the vault key of its
// password (also the `source` of its contacts).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/json_read.hpp"

namespace tarvion {

struct DavInput {
  std::string name;
  std::string provider;
  std::string username;
  std::string password;
  std::string carddav_url;
  std::string caldav_url;
  std::string color;
};

struct DavPreset {
  std::string_view carddav_url;
  std::string_view caldav_url;
};
// "fastmail" and "icloud", exactly as written; others have none (empty URLs).
DavPreset dav_preset(std::string_view provider);

// The address used for one kind: the typed one trimmed, else the preset's.
std::string dav_url_or_preset(std::string_view typed, std::string_view preset);

// "dav-" + nanoseconds since 1970 (0 before).
std::string dav_account_id(std::chrono::system_clock::time_point now);
// "dav:" + id: the vault key of the password and the source of the account's contacts.
std::string dav_key(std::string_view id);

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::DavInput> {
  using D = tarvion::DavInput;
  static constexpr std::string_view name = "DavInput";
  static constexpr auto members = std::tuple{
      req("name", &D::name),         req("provider", &D::provider),       req("username", &D::username),
      req("password", &D::password), opt("carddav_url", &D::carddav_url), opt("caldav_url", &D::caldav_url),
      opt("color", &D::color)};
};
