// The runtime's list of installed models (GET /api/tags): names for the runtime check,
// digests and sizes for the update report. Members the runtime adds are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

struct InstalledModel {
  std::string name;
  std::string digest;
  uint64_t size = 0;
};

struct InstalledModels {
  std::vector<InstalledModel> models;
};

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::InstalledModel> {
  using M = tarvion::InstalledModel;
  static constexpr std::string_view name = "Model";
  static constexpr auto members = std::tuple{req("name", &M::name), opt("digest", &M::digest), opt("size", &M::size)};
};
template <>
struct tarvion::json::Record<tarvion::InstalledModels> {
  static constexpr std::string_view name = "Tags";
  static constexpr auto members = std::tuple{opt("models", &tarvion::InstalledModels::models)};
};
