// The update report of the AI settings: whether the local runtime runs, its version
// against the newest release of its release feed, how it was installed, whether each
// installed model has a newer build in the public registry, and which preset models
// suit the memory. Every check runs after the one before and none can fail the report:
// a failed check leaves an empty text, a false flag, a zero or a per-model error text, and
// a failure of the runtime itself is named beside them.
// Comparing the two versions is the front end's business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/model_registry.hpp"
#include "ai/runtime_tags.hpp"
#include "base/core_error.hpp"

namespace tarvion {

struct ModelAktualizacia {
  std::string nazov;
  std::string lokalny_digest;
  std::string vzdialeny_digest;
  uint64_t velkost = 0;
  uint64_t velkost_nova = 0;
  bool novsia = false;
  std::string chyba;
};

struct OdporucanyModel {
  std::string nazov;
  std::string popis;
  uint64_t velkost = 0;
  bool stiahnuty = false;
  bool odporucany = false;
};

struct RuntimeUpdateReport {
  bool ollama_bezi = false;
  std::string ollama_verzia;
  std::string ollama_najnovsia;
  std::string ollama_instalacia;
  // Why the runtime's list or version is missing (the first of the two failures): the
  // settings tell a runtime that refused or is silent from one that has nothing to list.
  // On the wire null, or {"chyba", "kind", "text_id"} as a failed call names them.
  std::optional<CoreError> ollama_chyba;
  std::vector<ModelAktualizacia> modely;
  std::vector<OdporucanyModel> odporucane;
};
void to_json(nlohmann::ordered_json& j, const ModelAktualizacia& m);
void to_json(nlohmann::ordered_json& j, const OdporucanyModel& m);
void to_json(nlohmann::ordered_json& j, const RuntimeUpdateReport& r);

// "app", "brew", "windows" (an .exe) or "linux" by the executable's resolved path.
std::string install_source_of(std::string_view resolved_path);

// The model recommended for the memory: "gemma3:12b" from 32 GiB, "gemma3:4b" from 12,
// else "gemma3:1b" (which no preset offers).
std::string_view recommended_model(uint64_t ram_gb);

// The presets listed for the memory, with `velkost` still 0.
std::vector<OdporucanyModel> presets_for(uint64_t ram_gb, const std::vector<InstalledModel>& installed);

// The newest release's tag without its leading "v"s (empty when the feed names none).
Result<std::string> latest_runtime_release(const RuntimeUpdateSources& sources);
Result<std::vector<InstalledModel>> runtime_installed_models(std::string_view base_url);
Result<std::string> runtime_version(std::string_view base_url);

RuntimeUpdateReport runtime_update_info(std::string_view base_url, uint64_t ram_gb,
                                        const RuntimeUpdateSources& sources);

// Apple's on-device model is not on this platform; the fixed answer, members by key.
nlohmann::ordered_json apple_platform_info();

}  // namespace tarvion
