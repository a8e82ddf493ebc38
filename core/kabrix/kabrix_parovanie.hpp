// Replies of pairing ("parovanie") and of the identity request ("ja").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

struct KabrixInstancia {
  std::string url;
  std::string nazov;
  std::string verzia;
};

struct KabrixPouzivatel {
  int64_t id = 0;
  std::string meno;
  std::string email;
};

// Read in the order token, instancia, pouzivatel, which is also the order a missing one
// is reported in.
struct KabrixSparovanie {
  std::string token;
  KabrixInstancia instancia;
  KabrixPouzivatel pouzivatel;
};

// A firm the user may choose. The platform sends either the bare id (then the name is
// "Firma #" + id) or {id, nazov}; anything else fails the whole reply with
// "data did not match any variant of untagged enum F".
struct KabrixFirmaWs {
  int64_t id = 0;
  std::string nazov;
};

struct KabrixJa {
  KabrixPouzivatel pouzivatel;
  KabrixInstancia instancia;
  std::vector<KabrixFirmaWs> firmy;
};

namespace json {
template <>
struct Codec<KabrixFirmaWs> {
  static Step read(Text& in, KabrixFirmaWs& out);
  static Step read(const Value& v, KabrixFirmaWs& out);
};
}  // namespace json

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::KabrixInstancia> {
  using R = tarvion::KabrixInstancia;
  static constexpr std::string_view name = "KabrixInstancia";
  static constexpr auto members = std::tuple{req("url", &R::url), req("nazov", &R::nazov), req("verzia", &R::verzia)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixPouzivatel> {
  using R = tarvion::KabrixPouzivatel;
  static constexpr std::string_view name = "KabrixPouzivatel";
  static constexpr auto members = std::tuple{req("id", &R::id), req("meno", &R::meno), req("email", &R::email)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixSparovanie> {
  using R = tarvion::KabrixSparovanie;
  static constexpr std::string_view name = "KabrixSparovanie";
  static constexpr auto members =
      std::tuple{req("token", &R::token), req("instancia", &R::instancia), req("pouzivatel", &R::pouzivatel)};
};
// Written to the front end as {id, nazov}; read through the Codec above.
template <>
struct tarvion::json::Record<tarvion::KabrixFirmaWs> {
  using R = tarvion::KabrixFirmaWs;
  static constexpr std::string_view name = "KabrixFirmaWs";
  static constexpr auto members = std::tuple{req("id", &R::id), req("nazov", &R::nazov)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixJa> {
  using R = tarvion::KabrixJa;
  static constexpr std::string_view name = "KabrixJa";
  static constexpr auto members =
      std::tuple{req("pouzivatel", &R::pouzivatel), req("instancia", &R::instancia), opt("firmy", &R::firmy)};
};
