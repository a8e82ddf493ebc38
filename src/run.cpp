#include "run.hpp"

#include <cstdio>

#include "app.hpp"
#include "commands/commands.hpp"
#include "shell/browser_mode.hpp"
#include "shell/config.hpp"
#include "shell/plugins.hpp"
#include "shell/window.hpp"
#include "tls/tls_config.hpp"

namespace tarvion::app {

void shut_down(App& app, std::chrono::milliseconds grace) {
  app.scheduler.stop();
  app.pool.shutdown(grace);
  if (const AppState* s = app.state()) s->store.close();
}

int run(const Options& options) {
  // Before anything can make a TLS context.
  if (auto st = install_default_tls_provider(); !st) {
    std::fprintf(stderr, "Tarvion sa nespustil: %s\n", core_error_display(st.error()).c_str());
    return 101;
  }
  auto config = shell::build_app_config_on_startup_thread();
  if (!config) {
    std::fprintf(stderr, "zostavenie konfigurácie aplikácie zlyhalo: %s\n", config.error().text.c_str());
    return 101;
  }
  // The application lives as long as the process: workers and the scheduler hold it.
  auto* app = new App(std::move(*config));
  shell::register_plugins(*app);
  register_all_commands(app->commands);
  int code = options.serve ? shell::run_browser_mode(*app, {options.port, std::nullopt, nullptr}) : shell::run_window(*app, {options.page_script});
  shut_down(*app);
  // A start that could not open the store stayed open only to say so.
  return app->start_failure && code == 0 ? 101 : code;
}

}  // namespace tarvion::app
