// The pairing with the companion platform and the user's choices about its data, as the
// settings document carries them. The bearer token and base address never live here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

// Default-constructed: the state of a document that has no "kabrix" member and of a reset
// (every flag false). A present record that lacks `google_kontakty` reads it as true.
struct KabrixNastavenie {
  std::string url;  // empty: not paired
  std::string nazov;
  std::string pouzivatel;
  std::string sparovane_at;
  std::vector<int64_t> firmy;  // empty: no restriction
  bool posta = false;
  std::vector<int64_t> posta_ucty;  // empty: all mailboxes
  bool google_kontakty = false;
  bool pouzivam = false;
};

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::KabrixNastavenie> {
  using K = tarvion::KabrixNastavenie;
  static constexpr std::string_view name = "KabrixNastavenie";
  static K absent() { return {.google_kontakty = true}; }
  static constexpr auto members = std::tuple{
      opt("url", &K::url),       opt("nazov", &K::nazov), opt("pouzivatel", &K::pouzivatel),
      opt("sparovane_at", &K::sparovane_at), opt("firmy", &K::firmy), opt("posta", &K::posta),
      opt("posta_ucty", &K::posta_ucty), opt("google_kontakty", &K::google_kontakty),
      opt("pouzivam", &K::pouzivam)};
};
