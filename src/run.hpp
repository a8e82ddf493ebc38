// Start-up of the program, in this order: the process-wide TLS default, the mailto
// queue, the plugins (opener, process, notification), the command handler, the fixed
// configuration built on its own 8 MiB thread, then the window (or the browser mode),
// whose setup opens the store. The exit code is 0 after a normal end and 101 when
// start-up failed.
#pragma once

#include <string>

namespace tarvion::app {

struct Options {
  bool serve = false;  // browser mode instead of the native window
  int port = 0;        // browser mode: 0 picks a free port
  // Native window: a script its page runs before the front end. Only test tools set it;
  // the program itself has no way to.
  std::string page_script;
};

int run(const Options& options);

}  // namespace tarvion::app
