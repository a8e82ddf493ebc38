// The local model runtime's commands: starting it on demand, the installed memory by
// which the settings recommend a model, and the report of runtime and model updates.
#include "ai/memory.hpp"
#include "ai/runtime.hpp"
#include "ai/runtime_updates.hpp"
#include "app.hpp"
#include "commands/ai_runtime_address.hpp"
#include "commands/commands.hpp"

namespace tarvion::app {

void register_ai_runtime_commands(CommandTable& t) {
  // Starts the runtime at the configured address whatever the other AI settings say,
  // and answers its models.
  t.add("ai_ollama_spustit", Run::Async, [](Invocation& inv) -> Answer {
    auto url = runtime_address(inv.app);
    if (!url) return std::unexpected(url.error());
    if (auto running = ensure_runtime_running(*url); !running) return failed(running.error());
    return model_names_answer(*url);
  });
  t.add("ai_ram_gb", Run::Sync, [](Invocation&) -> Answer { return Json(total_ram_gb()); });
  // Answers even when every check fails; only unreadable settings are an error.
  t.add("ai_aktualizacie", Run::Async, [](Invocation& inv) -> Answer {
    auto url = runtime_address(inv.app);
    if (!url) return std::unexpected(url.error());
    uint64_t ram = total_ram_gb();
    Json report = runtime_update_info(*url, ram, inv.app.config.ai_update_sources);
    report["ram_gb"] = ram;
    report["apple"] = apple_platform_info();
    return report;
  });
}

}  // namespace tarvion::app
