// Which runtime and model serve an AI request, or the one Slovak sentence that says why
// AI cannot run now. Asked at the start of every request; nothing is remembered, so a
// model pulled a moment ago or a changed setting counts at once.
#pragma once

#include <string>

#include "base/core_error.hpp"
#include "profile/profile_settings.hpp"

namespace tarvion {

struct ProviderChoice {
  std::string provider;  // "ollama", or empty when AI cannot run
  std::string model;
  std::string reason;  // empty when AI can run
  ErrorId id = ErrorId::None;  // the catalogue's row of the reason
  bool available() const { return !provider.empty(); }
};

inline constexpr std::string_view kOllamaSite = "ollama.com";

// Blocking: one to three requests to the runtime, and perhaps a start of it.
ProviderChoice resolve_ai_provider(const AiNastavenie& settings);

// Why AI cannot run, as the error of a request: the reason under its row.
inline CoreError choice_error(const ProviderChoice& c) { return {CoreErrorKind::Other, c.reason, 0, false, c.id, {}}; }

}  // namespace tarvion
