// Stocking the local runtime: downloading a model, with its progress sent to the front
// end as events while the command runs.
#include "ai/model_pull.hpp"
#include "ai/runtime.hpp"
#include "app.hpp"
#include "commands/commands.hpp"
#include "profile/profile_store.hpp"

namespace tarvion::app {

void register_ai_model_commands(CommandTable& t) {
  t.add("ai_ollama_stiahnut", Run::Async, [](Invocation& inv) -> Answer {
    auto model = inv.args.required<std::string>("model");
    if (!model) return std::unexpected(model.error());
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    auto profile = load_profile(*store);
    if (!profile) return std::unexpected(core_error_display(profile.error()));
    const std::string& url = profile->ai.ollama_url;
    if (auto running = ensure_runtime_running(url); !running) return std::unexpected(core_error_display(running.error()));
    App& app = inv.app;
    // A refused event changes nothing about the download.
    auto pulled = pull_model(url, *model, [&app](const nlohmann::ordered_json& p) { (void)app.events.emit("tarvion://ai-pull", p); });
    if (!pulled) return std::unexpected(core_error_display(pulled.error()));
    auto names = runtime_model_names(url);
    if (!names) return std::unexpected(core_error_display(names.error()));
    return Json(*names);
  });
}

}  // namespace tarvion::app
