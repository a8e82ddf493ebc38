// Signatures kept by the companion platform.
#pragma once

#include <cstdint>
#include <string>

#include "base/json_read.hpp"

namespace tarvion {

// One stored signature. firma, email and updated_at are plain strings, so a key the reply leaves
// out and one sent as "" look alike: both are empty.
struct KabrixPodpis {
  int64_t id = 0;
  std::string slug;
  std::string sablona;
  std::string nazov;
  std::string firma;
  std::string email;
  std::string html;
  std::string url;
  std::string updated_at;
};

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::KabrixPodpis> {
  using R = tarvion::KabrixPodpis;
  static constexpr std::string_view name = "KabrixPodpis";
  // The three opt keys may be missing; a reply without any of the others, html included, is not
  // accepted as a signature.
  static constexpr auto members = std::tuple{
      req("id", &R::id),       req("slug", &R::slug),   req("sablona", &R::sablona),
      req("nazov", &R::nazov), opt("firma", &R::firma), opt("email", &R::email),
      req("html", &R::html),   req("url", &R::url),     opt("updated_at", &R::updated_at)};
};
