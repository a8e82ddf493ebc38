/*
 * Assembles the assistant's status from live checks: it asks the runtime at the configured URL for
 * its model names, then resolves the provider only when the assistant is enabled. The JSON writers
 * turn the result into objects with a fixed key order.
 */
#include "ai/ai_status.hpp"

#include "ai/provider.hpp"
#include "ai/runtime.hpp"
#include "guard/ai_ochrana.hpp"

namespace tarvion {

void to_json(nlohmann::ordered_json& j, const PoskytovatelStav& p) {
  j = nlohmann::ordered_json::object();
  j["id"] = p.id;
  j["nazov"] = p.nazov;
  j["ok"] = p.ok;
  j["dovod"] = p.dovod;
  j["modely"] = p.modely;
  j["nainstalovana"] = p.nainstalovana;
}

void to_json(nlohmann::ordered_json& j, const AiStav& s) {
  j = nlohmann::ordered_json::object();
  j["enabled"] = s.enabled;
  j["aktivny"] = s.aktivny;
  j["model"] = s.model;
  j["poskytovatelia"] = s.poskytovatelia;
  j["mimo_zariadenia"] = s.mimo_zariadenia;
}

AiStav ai_status(const AiNastavenie& ai) {
  AiStav s;
  s.enabled = ai.enabled;
  s.poskytovatelia.push_back({"apple", "Apple Intelligence", false, "len na Macu s čipom M, iPhone a iPade", {}, false});
  PoskytovatelStav ollama{"ollama", "Ollama", false, "", {}, find_ollama_exe().has_value()};
  if (auto names = runtime_model_names(ai.ollama_url)) {
    ollama.ok = true;
    ollama.modely = std::move(*names);
  } else {
    ollama.dovod = ollama.nainstalovana ? "nainštalovaná, nebeží" : "nie je nainštalovaná";
  }
  s.poskytovatelia.push_back(std::move(ollama));
  if (ai.enabled) {
    ProviderChoice choice = resolve_ai_provider(ai);
    s.aktivny = choice.provider;
    s.model = choice.model;
  }
  // A remote URL counts only while Ollama is the active provider. With the assistant disabled,
  // aktivny stays empty and this stays false, whatever the URL says.
  s.mimo_zariadenia = s.aktivny == "ollama" && is_remote_url(ai.ollama_url);
  return s;
}

}  // namespace tarvion
