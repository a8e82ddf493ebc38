// Ends or restarts the program. A restart starts the same executable (by its absolute
// path, no shell) with the same arguments as a detached process, writing where this one
// wrote, then ends this one.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "app.hpp"
#include "base/detached_process.hpp"
#include "main_thread.hpp"
#include "shell/plugins.hpp"
#include "shell/updater.hpp"

namespace tarvion::shell {

namespace {

// Our arguments after argv[0].
std::vector<std::string> own_arguments() {
  std::vector<std::string> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string a;
  for (bool first = true; std::getline(in, a, '\0'); first = false)
    if (!first) args.push_back(a);
  return args;
}

void end_process(app::App& app, int code) {
  app::post_to_main([&app, code] {
    if (app.quit)
      app.quit(code);
    else
      std::exit(code);
  });
}

Answer exit_process(Invocation& inv) {
  auto code = inv.args.optional<int32_t>("code");
  if (!code) return std::unexpected(code.error());
  end_process(inv.app, code->value_or(0));
  return Json(nullptr);
}

Answer restart(Invocation& inv) {
  // After an update the running file has been replaced: start the one now at the path.
  std::string exe = own_program().string();
  if (exe.empty()) return std::unexpected(app::failure_from(ErrorId::RestartFailed, std::strerror(errno)));
  if (auto st = start_detached(exe, own_arguments(), DetachedStreams::Inherit); !st)
    return std::unexpected(app::failure_from(ErrorId::RestartFailed, st.error().outside));
  end_process(inv.app, 0);
  return Json(nullptr);
}

}  // namespace

void register_process(app::CommandTable& t) {
  t.add("plugin:process|exit", Run::Sync, exit_process);
  t.add("plugin:process|restart", Run::Sync, restart);
}

}  // namespace tarvion::shell
