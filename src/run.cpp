#include "run.hpp"

#include <cstdio>

#include "app.hpp"
#include "commands/commands.hpp"
#include "instance_lock.hpp"
#include "setup.hpp"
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
  // Before the window or the server: a second process on the same data must not start.
  InstanceLock one_process(resolve_data_directory());
  if (one_process.refused()) {
    std::fprintf(stderr, "%s\n", already_running_text(one_process).c_str());
    return 1;
  }
  auto config = shell::build_app_config_on_startup_thread();
  if (!config) {
    std::fprintf(stderr, "Tarvion sa nespustil: %s\n", core_error_display(config.error()).c_str());
    return 101;
  }
  // The application lives as long as the process: workers and the scheduler hold it.
  auto* app = new App(std::move(*config));
  app->holds_data_dir = one_process.held();
  shell::register_plugins(*app);
  register_all_commands(app->commands);
  // The address without its token: the lock file says where the program runs, not how to
  // get in.
  auto announce = [&one_process](const std::string& url) {
    one_process.note_address(url.substr(0, url.find('#')));
    std::printf("%s\n", url.c_str());
    std::fflush(stdout);
  };
  int code = options.serve ? shell::run_browser_mode(*app, {options.port, std::nullopt, announce})
                           : shell::run_window(*app, options.window);
  shut_down(*app);
  // A start that could not open the store stayed open only to say so.
  return app->start_failure && code == 0 ? 101 : code;
}

}  // namespace tarvion::app
