/*
 * Finds the Ollama executable, asks the runtime for its model names and starts it when it does not
 * answer. The model list doubles as the sign of life: ensure_runtime_running asks for it first,
 * looks for an executable only when that fails, and repeats the same question after the start.
 * Nothing is cached, so each call sees the present state.
 */
#include "ai/runtime.hpp"

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/detached_process.hpp"
#include "ai/runtime_agent.hpp"
#include "ai/runtime_tags.hpp"
#include "base/json_read.hpp"
#include "base/utf8.hpp"

namespace tarvion {
namespace {

constexpr std::array<std::string_view, 4> kFixedPaths = {
    "/opt/homebrew/bin/ollama",
    "/usr/local/bin/ollama",
    "/usr/bin/ollama",
    "/Applications/Ollama.app/Contents/Resources/ollama",
};

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> ollama_candidates(std::optional<std::string_view> path) {
  std::vector<std::string> out;
  // A PATH that is not valid UTF-8 is dropped whole, which leaves only the fixed paths.
  if (path && utf8_valid(*path)) {
    std::string_view rest = *path;
    while (true) {
      size_t colon = rest.find(':');
      std::string_view dir = rest.substr(0, colon);
      if (dir.starts_with('/')) {
        std::string candidate(dir);
        if (!candidate.ends_with('/')) candidate += '/';
        out.push_back(candidate + "ollama");
      }
      // Tested after the entry is used, so the last one counts too: "/a:b:/c/" yields "/a/ollama"
      // and "/c/ollama".
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (auto fixed : kFixedPaths) out.emplace_back(fixed);
  return out;
}

std::optional<std::string> find_ollama_exe() {
  const char* path = std::getenv("PATH");
  auto candidates = ollama_candidates(path ? std::optional<std::string_view>(path) : std::nullopt);
  for (auto& c : candidates)
    if (is_regular_file(c)) return std::move(c);
  return std::nullopt;
}

Result<std::vector<std::string>> runtime_model_names(std::string_view base_url) {
  auto reply = runtime_send("GET", runtime_api_url(base_url, "/api/tags"), std::nullopt);
  long status = reply ? reply->status : reply.error().status;
  // Comes before the test for a missing reply because a failure can carry a status as well. The
  // resulting AiFailed tells resolve_ai_provider that something answered, so it does not try a
  // start.
  if (status >= 400) return fail(runtime_refused_status(status));
  if (!reply) return fail(runtime_unreachable(reply.error()));
  auto tags = json::from_text<InstalledModels>(reply->body);
  if (!tags) return fail(runtime_unreadable(json::error_text(tags.error())));
  std::vector<std::string> names;
  names.reserve(tags->models.size());
  for (auto& m : tags->models) names.push_back(std::move(m.name));
  return names;
}

Status ensure_runtime_running(std::string_view base_url, StartPolling polling) {
  if (runtime_model_names(base_url)) return {};
  auto exe = find_ollama_exe();
  if (!exe) return fail(filled_error(CoreErrorKind::Other, ErrorId::AiNotInstalled));
  if (auto started = start_detached(*exe, {"serve"}); !started)
    return fail(filled_error(CoreErrorKind::Other, ErrorId::AiServeFailed, {"chyba systému"}, started.error().outside));
  // The pause precedes each ask to give the new process time to listen. The defaults add up to 12
  // × 500 ms, six seconds of pauses plus the time of the requests.
  for (int i = 0; i < polling.polls; ++i) {
    std::this_thread::sleep_for(polling.pause);
    if (runtime_model_names(base_url)) return {};
  }
  return fail(filled_error(CoreErrorKind::Other, ErrorId::AiStartedSilent));
}

}  // namespace tarvion
