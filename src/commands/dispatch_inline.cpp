// The commands answered by the dispatch itself.
#include "commands/commands.hpp"
#include "dispatch.hpp"

namespace tarvion::app {

void register_dispatch_commands(CommandTable& t) {
  // No haptic feedback on this platform: only the argument is checked.
  t.add("haptika", Run::Sync, [](Invocation& inv) -> Answer {
    auto druh = inv.args.required<int32_t>("druh");
    if (!druh) return std::unexpected(druh.error());
    return Json(nullptr);
  });
  t.add("ai_apple_info", Run::Sync, [](Invocation&) -> Answer {
    Json j;
    j["stav"] = "ina_platforma";
    j["jazyk"] = "";
    j["jazyk_podporovany"] = false;
    j["podporovane"] = Json::array();
    return j;
  });
}

}  // namespace tarvion::app
