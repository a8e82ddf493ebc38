// Stocking the local runtime: downloading a model, with its progress sent to the front
// end as events while the command runs.
#include "ai/model_pull.hpp"
#include "ai/runtime.hpp"
#include "app.hpp"
#include "commands/ai_runtime_address.hpp"
#include "commands/commands.hpp"

namespace tarvion::app {

void register_ai_model_commands(CommandTable& t) {
  t.add("ai_ollama_stiahnut", Run::Async, [](Invocation& inv) -> Answer {
    auto model = inv.args.required<std::string>("model");
    if (!model) return std::unexpected(model.error());
    auto url = runtime_address(inv.app);
    if (!url) return std::unexpected(url.error());
    if (auto running = ensure_runtime_running(*url); !running) return failed(running.error());
    App& app = inv.app;
    // A refused event changes nothing about the download.
    auto pulled = pull_model(*url, *model, [&app](const nlohmann::ordered_json& p) { (void)app.events.emit("tarvion://ai-pull", p); });
    if (!pulled) return failed(pulled.error());
    return model_names_answer(*url);
  });
}

}  // namespace tarvion::app
