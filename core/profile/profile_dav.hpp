// CardDAV and CalDAV accounts with the address books and calendars found when each was
// added. No record holds a password: it lives in the vault under "dav:" + id, and a
// `password` key that reaches the reader is dropped like any unknown key.
#pragma once

#include <string>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

struct Collection {
  std::string href;  // absolute address; every query goes exactly here
  std::string name;
  bool enabled = true;
  std::string color;  // calendars only, at most 7 characters
};

struct DavAccount {
  std::string id;  // "dav-" + nanoseconds since 1970
  std::string name;
  std::string provider;
  std::string username;
  std::string carddav_url;
  std::string caldav_url;
  std::vector<Collection> addressbooks;
  std::vector<Collection> calendars;
  std::string color;
};

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::Collection> {
  using C = tarvion::Collection;
  static constexpr std::string_view name = "Collection";
  static constexpr auto members =
      std::tuple{req("href", &C::href), req("name", &C::name), opt("enabled", &C::enabled), opt("color", &C::color)};
};

template <>
struct tarvion::json::Record<tarvion::DavAccount> {
  using D = tarvion::DavAccount;
  static constexpr std::string_view name = "DavAccount";
  static constexpr auto members = std::tuple{
      req("id", &D::id),
      req("name", &D::name),
      req("provider", &D::provider),
      req("username", &D::username),
      req("carddav_url", &D::carddav_url),
      req("caldav_url", &D::caldav_url),
      opt("addressbooks", &D::addressbooks),
      opt("calendars", &D::calendars),
      opt("color", &D::color)};
};
