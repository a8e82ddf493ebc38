// Start-up of the program, in this order: the process-wide TLS default, the mailto
// queue, the plugins (opener, process, notification), the command handler, the fixed
// configuration built on its own 8 MiB thread, then the window (or the browser mode),
// whose setup opens the store. The exit code is 0 after a normal end and 101 when
// start-up failed.
#pragma once

namespace tarvion::app {

struct Options {
  bool serve = false;  // browser mode instead of the native window
  int port = 0;        // browser mode: 0 picks a free port
};

int run(const Options& options);

}  // namespace tarvion::app
