// Which runtime and model serve an AI request, or the one Slovak sentence that says why
// AI cannot run now. Asked at the start of every request; nothing is remembered, so a
// model pulled a moment ago or a changed setting counts at once.
#pragma once

#include <string>

#include "profile/profile_settings.hpp"

namespace tarvion {

struct ProviderChoice {
  std::string provider;  // "ollama", or empty when AI cannot run
  std::string model;
  std::string reason;  // empty when AI can run
  bool available() const { return !provider.empty(); }
};

inline constexpr std::string_view kOllamaSite = "ollama.com";

// Blocking: one to three requests to the runtime, and perhaps a start of it.
ProviderChoice resolve_ai_provider(const AiNastavenie& settings);

}  // namespace tarvion
