// Finding, asking and starting the local model runtime (Ollama). The runtime counts as
// installed when its executable is found, and as running when it lists its models at
// the configured address; every part of the assistant asks these three functions.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"

namespace tarvion {

inline constexpr int kStartPolls = 12;
inline constexpr int kStartPauseMs = 500;

// Where the executable may lie, in order: "ollama" in each absolute directory of `path`
// (the value of PATH; empty and relative entries are passed over, so nothing is run from
// the current directory), then the fixed install paths.
std::vector<std::string> ollama_candidates(std::optional<std::string_view> path);

// The first candidate that is a regular file (symbolic links followed), or none.
std::optional<std::string> find_ollama_exe();

// The installed models' names in the runtime's order. Blocking: one request.
Result<std::vector<std::string>> runtime_model_names(std::string_view base_url);

// How a started runtime is waited for: `polls` asks, `pause` apart.
struct StartPolling {
  int polls = kStartPolls;
  std::chrono::milliseconds pause{kStartPauseMs};
};

// Succeeds once the runtime at the address lists its models: at once, or after starting
// the executable with "serve" and polling (twelve times, half a second apart).
Status ensure_runtime_running(std::string_view base_url, StartPolling polling = {});

}  // namespace tarvion
