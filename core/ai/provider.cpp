#include "ai/provider.hpp"

#include "ai/runtime.hpp"
#include "guard/ai_ochrana.hpp"

namespace tarvion {
namespace {

ProviderChoice refused(ErrorId id, std::initializer_list<std::string_view> fill = {}) {
  return {.provider = {}, .model = {}, .reason = error_kind_filled(id, fill), .id = id};
}
ProviderChoice refused(const CoreError& e) {
  return {.provider = {}, .model = {}, .reason = e.text, .id = core_error_id(e)};
}

// Autostart is for this machine's runtime; a plain substring test, so an address that
// merely names localhost inside a longer host still counts.
bool names_this_machine(std::string_view url) {
  return url.find("127.0.0.1") != std::string_view::npos || url.find("localhost") != std::string_view::npos;
}

}  // namespace

ProviderChoice resolve_ai_provider(const AiNastavenie& s) {
  if (s.provider == "apple") return refused(ErrorId::AiAppleOnly);
  if (is_remote_url(s.ollama_url) && !s.suhlas_mimo_zariadenia) {
    return refused(ErrorId::AiRemoteRefused, {url_host(s.ollama_url)});
  }
  auto names = runtime_model_names(s.ollama_url);
  // A runtime that answered is there, however broken its answer: that answer is the reason.
  if (!names && (names.error().id == ErrorId::AiFailed || names.error().id == ErrorId::AiUnreadable))
    return refused(names.error());
  if (!names) {
    bool local = names_this_machine(s.ollama_url);
    if (s.ollama_autostart && local && find_ollama_exe()) {
      if (auto started = ensure_runtime_running(s.ollama_url); !started) return refused(started.error());
      names = runtime_model_names(s.ollama_url);
      if (!names) names = std::vector<std::string>{};
    } else if (local) {
      if (!find_ollama_exe()) return refused(ErrorId::AiNotInstalledHere, {kOllamaSite});
      return refused(ErrorId::AiNotRunning);
    } else {
      return refused(ErrorId::AiRemoteSilent, {s.ollama_url});
    }
  }
  if (names->empty()) return refused(ErrorId::AiNoModel);
  std::string model = names->front();
  if (!s.ollama_model.empty()) {
    for (const auto& n : *names)
      if (n == s.ollama_model) model = n;
  }
  return {.provider = "ollama", .model = std::move(model), .reason = {}};
}

}  // namespace tarvion
