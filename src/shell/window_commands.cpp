// The window operations of the shell that the front end may call.
#include "app.hpp"
#include "main_thread.hpp"
#include "shell/plugins.hpp"
#include "shell/web_window.hpp"

namespace tarvion::shell {

void register_window_commands(app::CommandTable& t) {
  t.add("plugin:window|set_title", Run::Sync, [](Invocation& inv) -> Answer {
    auto title = inv.args.required<std::string>("title");
    if (!title) return std::unexpected(title.error());
    if (inv.window) inv.window->set_title(*title);
    return Json(nullptr);
  });
  // GTK 3 offers no badge on the window; the count is checked and accepted.
  t.add("plugin:window|set_badge_count", Run::Sync, [](Invocation& inv) -> Answer {
    auto count = inv.args.optional<int64_t>("count");
    if (!count) return std::unexpected(count.error());
    return Json(nullptr);
  });
  t.add("plugin:window|start_dragging", Run::Sync, [](Invocation& inv) -> Answer {
    if (inv.window) inv.window->start_dragging();
    return Json(nullptr);
  });
}

}  // namespace tarvion::shell
