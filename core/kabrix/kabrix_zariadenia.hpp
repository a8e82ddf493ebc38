// Notifications of the companion platform and the user's paired devices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

// One notification. Apart from id and nazov everything may be missing, so a caller cannot count on
// a text, a link or a time.
struct KabrixNotifikacia {
  int64_t id = 0;  // grows with time
  bool nova = false;
  std::optional<std::string> zdroj;
  // Stays false when the key is missing, so such a notification counts as the platform's own.
  bool cudzi = false;  // from a partner instance over a bridge
  std::optional<int64_t> partner_id;
  std::optional<std::string> typ;
  std::string nazov;
  std::optional<std::string> text;
  std::optional<std::string> odkaz;
  std::optional<std::string> ikona;
  std::optional<std::string> cas;
};

// One answer to kabrix_notifications. As ids grow with time, max_id can serve as the next `since`:
// after a reply with max_id 43, since=43 asks for 44 and up.
struct KabrixNotifikacie {
  int64_t max_id = 0;
  std::vector<KabrixNotifikacia> notifikacie;
};

// One paired device of the user. Both times are kept as the text that was sent and may be missing.
struct KabrixZariadenie {
  int64_t id = 0;
  std::string nazov;
  std::optional<std::string> sparovane_at;
  std::optional<std::string> posledne_at;
  bool toto = false;  // the device that made the request
};

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::KabrixNotifikacia> {
  using R = tarvion::KabrixNotifikacia;
  static constexpr std::string_view name = "KabrixNotifikacia";
  // A missing nova leaves the flag false, so the notification is then not marked as new.
  static constexpr auto members = std::tuple{
      req("id", &R::id),       opt("nova", &R::nova),   opt("zdroj", &R::zdroj), opt("cudzi", &R::cudzi),
      opt("partner_id", &R::partner_id), opt("typ", &R::typ), req("nazov", &R::nazov), opt("text", &R::text),
      opt("odkaz", &R::odkaz), opt("ikona", &R::ikona), opt("cas", &R::cas)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixNotifikacie> {
  using R = tarvion::KabrixNotifikacie;
  static constexpr std::string_view name = "KabrixNotifikacie";
  // Both keys are required, so "nothing new" has to arrive as an empty list together with a
  // max_id.
  static constexpr auto members = std::tuple{req("max_id", &R::max_id), req("notifikacie", &R::notifikacie)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixZariadenie> {
  using R = tarvion::KabrixZariadenie;
  static constexpr std::string_view name = "KabrixZariadenie";
  // toto may be missing and then reads as false, so a list can come without any device marked as
  // the current one.
  static constexpr auto members =
      std::tuple{req("id", &R::id), req("nazov", &R::nazov), opt("sparovane_at", &R::sparovane_at),
                 opt("posledne_at", &R::posledne_at), opt("toto", &R::toto)};
};
