#include "ai/provider.hpp"

#include "ai/runtime.hpp"
#include "guard/ai_ochrana.hpp"

namespace tarvion {
namespace {

ProviderChoice refused(std::string reason) { return {.provider = {}, .model = {}, .reason = std::move(reason)}; }

// Autostart is for this machine's runtime; a plain substring test, so an address that
// merely names localhost inside a longer host still counts.
bool names_this_machine(std::string_view url) {
  return url.find("127.0.0.1") != std::string_view::npos || url.find("localhost") != std::string_view::npos;
}

}  // namespace

ProviderChoice resolve_ai_provider(const AiNastavenie& s) {
  if (s.provider == "apple") return refused("len na Macu s čipom M, iPhone a iPade");
  if (is_remote_url(s.ollama_url) && !s.suhlas_mimo_zariadenia) {
    return refused("Ollama na " + url_host(s.ollama_url) +
                   " je mimo tohto zariadenia — text e-mailov by odchádzal na iný počítač. Povoľ to v Nastavenia → "
                   "AI, alebo použi AI v zariadení.");
  }
  auto names = runtime_model_names(s.ollama_url);
  // A runtime that answered is there, however broken its answer: that answer is the reason.
  if (!names && (names.error().id == ErrorId::AiFailed || names.error().id == ErrorId::AiUnreadable))
    return refused(names.error().text);
  if (!names) {
    bool local = names_this_machine(s.ollama_url);
    if (s.ollama_autostart && local && find_ollama_exe()) {
      if (auto started = ensure_runtime_running(s.ollama_url); !started) return refused(started.error().text);
      names = runtime_model_names(s.ollama_url);
      if (!names) names = std::vector<std::string>{};
    } else if (local) {
      if (!find_ollama_exe())
        return refused("Ollama nie je nainštalovaná (" + std::string(kOllamaSite) + ") — zadarmo, beží v zariadení");
      return refused("Ollama nebeží (spusti ju alebo zapni automatické spúšťanie)");
    } else {
      return refused("Ollama na " + s.ollama_url +
                     " neodpovedá (na tom počítači ju spusti s OLLAMA_HOST=0.0.0.0 a skontroluj sieť)");
    }
  }
  if (names->empty()) return refused("Ollama beží, ale nemá žiadny model — v Nastavenia → AI stiahni odporúčaný");
  std::string model = names->front();
  if (!s.ollama_model.empty()) {
    for (const auto& n : *names)
      if (n == s.ollama_model) model = n;
  }
  return {.provider = "ollama", .model = std::move(model), .reason = {}};
}

}  // namespace tarvion
