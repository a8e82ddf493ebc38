// Whether an installed model has a newer build: the runtime's public model registry
// serves each model's manifest under "/v2/{repository}/manifests/{tag}" in the Docker
// distribution format. The build's identity is the SHA-256 of the manifest's bytes (the
// same digest the runtime lists for an installed model), its size the sum of its layers'
// and its config's sizes. Models of other registries ("host.tld/owner/name") are not
// looked up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

// Where the update report looks: the release feed's and the registry's https addresses,
// and the host of the runtime's web site that the refusal of a foreign model names.
struct RuntimeUpdateSources {
  std::string release_feed;
  std::string registry;
  std::string site_host;
};

inline constexpr size_t kManifestLimit = 1000000;

struct RegistryName {
  std::string repository;  // "library/gemma3"
  std::string tag;         // "4b"
};
// The registry's repository and tag of a model name, or none for a name the public
// registry does not hold (empty, or of another registry).
std::optional<RegistryName> registry_name(std::string_view model);

struct RegistryBuild {
  std::string digest;  // 64 lower-case hexadecimal digits
  uint64_t size = 0;
};
// The digest of the manifest bytes and the build's size; fails with "manifest: …" when
// the bytes are not one JSON document.
Result<RegistryBuild> registry_build_of(std::string_view manifest);

// The registry's build of the model; the error's text is shown beside the model.
Result<RegistryBuild> check_registry_model(const RuntimeUpdateSources& sources, std::string_view model);

}  // namespace tarvion
