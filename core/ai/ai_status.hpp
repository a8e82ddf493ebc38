// What the settings show about the assistant: both runtimes, the installed models, and
// the runtime and model a request would take now. Unavailability is part of the answer,
// never an error.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "profile/profile.hpp"

namespace tarvion {

struct PoskytovatelStav {
  std::string id;
  std::string nazov;
  bool ok = false;
  std::string dovod;
  std::vector<std::string> modely;
  bool nainstalovana = false;
};
void to_json(nlohmann::ordered_json& j, const PoskytovatelStav& p);

struct AiStav {
  bool enabled = false;
  std::string aktivny;
  std::string model;
  std::vector<PoskytovatelStav> poskytovatelia;  // Apple Intelligence, then Ollama
  bool mimo_zariadenia = false;
};
void to_json(nlohmann::ordered_json& j, const AiStav& s);

// The runtime entry is built before the resolution, which may start the runtime.
AiStav ai_status(const AiNastavenie& ai);

}  // namespace tarvion
