// Ends or restarts the program. A restart starts the same executable (by its absolute
// path, no shell) with the same arguments as a detached process, then ends this one.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "app.hpp"
#include "main_thread.hpp"
#include "shell/plugins.hpp"
#include "shell/updater.hpp"

extern char** environ;

namespace tarvion::shell {

namespace {

std::vector<std::string> own_arguments() {
  std::vector<std::string> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string a;
  while (std::getline(in, a, '\0')) args.push_back(a);
  return args;
}

// Double fork: the new program is adopted by init and never becomes our zombie.
Status spawn_detached(const std::string& exe, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(exe.c_str()));
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child < 0) return fail(os_io_error(errno));
  if (child == 0) {
    ::setsid();
    pid_t pid;
    int rc = ::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ);
    ::_exit(rc == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(CoreErrorKind::Other, "nový proces sa nespustil");
  return {};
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
  if (exe.empty()) return std::unexpected(std::string(std::strerror(errno)));
  if (auto st = spawn_detached(exe, own_arguments()); !st) return std::unexpected(st.error().text);
  end_process(inv.app, 0);
  return Json(nullptr);
}

}  // namespace

void register_process(app::CommandTable& t) {
  t.add("plugin:process|exit", Run::Sync, exit_process);
  t.add("plugin:process|restart", Run::Sync, restart);
}

}  // namespace tarvion::shell
