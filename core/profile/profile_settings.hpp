// Mail-cache depth, AI assistant and spam settings of the settings document. For these
// records the built-in document, a missing record and a missing key all give the same
// values: the member initialisers below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

struct SyncNastavenie {
  uint32_t days = 0;  // 0: no date window
  std::string prilohy = "pri_otvoreni";
  uint32_t prilohy_dni = 30;
  uint32_t cache_dni = 0;  // 0: never prune
};

// Only the exact text "automaticky" prefetches bodies.
bool prefetch_enabled(const SyncNastavenie& s);
// The prefetch age window in days (0 counts as 1).
uint32_t prefetch_days(const SyncNastavenie& s);

struct AiNastavenie {
  bool enabled = true;
  std::string provider = "auto";
  std::string ollama_model;
  std::string ollama_url = "http://127.0.0.1:11434";
  bool ollama_autostart = true;
  bool suhlas_mimo_zariadenia = false;
  bool styl_z_odoslanych = true;
};

struct SpamPravidlo {
  std::string id;
  std::string druh;  // "blok", "povol", "slovo"
  std::string hodnota;
  std::string ucet;  // "" every account
  std::string vytvorene;
};

struct SpamNastavenie {
  std::vector<SpamPravidlo> pravidla;
  bool skore = true;
  uint32_t prah = 5;
};

// `prah` when it lies from 2 to 20, else 5.
uint32_t spam_threshold(const SpamNastavenie& s);

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::SyncNastavenie> {
  using S = tarvion::SyncNastavenie;
  static constexpr std::string_view name = "SyncNastavenie";
  static constexpr auto members = std::tuple{opt("days", &S::days), opt("prilohy", &S::prilohy),
                                             opt("prilohy_dni", &S::prilohy_dni), opt("cache_dni", &S::cache_dni)};
};

template <>
struct tarvion::json::Record<tarvion::AiNastavenie> {
  using A = tarvion::AiNastavenie;
  static constexpr std::string_view name = "AiNastavenie";
  static constexpr auto members =
      std::tuple{opt("enabled", &A::enabled),
                 opt("provider", &A::provider),
                 opt("ollama_model", &A::ollama_model),
                 opt("ollama_url", &A::ollama_url),
                 opt("ollama_autostart", &A::ollama_autostart),
                 opt("suhlas_mimo_zariadenia", &A::suhlas_mimo_zariadenia),
                 opt("styl_z_odoslanych", &A::styl_z_odoslanych)};
};

template <>
struct tarvion::json::Record<tarvion::SpamPravidlo> {
  using P = tarvion::SpamPravidlo;
  static constexpr std::string_view name = "SpamPravidlo";
  static constexpr auto members = std::tuple{req("id", &P::id), req("druh", &P::druh), req("hodnota", &P::hodnota),
                                             opt("ucet", &P::ucet), opt("vytvorene", &P::vytvorene)};
};

template <>
struct tarvion::json::Record<tarvion::SpamNastavenie> {
  using S = tarvion::SpamNastavenie;
  static constexpr std::string_view name = "SpamNastavenie";
  static constexpr auto members =
      std::tuple{opt("pravidla", &S::pravidla), opt("skore", &S::skore), opt("prah", &S::prah)};
};
