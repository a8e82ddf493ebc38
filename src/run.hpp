// Start-up of the program, in this order: the process-wide TLS default, the data
// directory's lock (another process holding it ends this one with 1), the mailto
// queue, the plugins (opener, process, notification), the command handler, the fixed
// configuration built on its own 8 MiB thread, then the window (or the browser mode),
// whose setup opens the store. The exit code is 0 after a normal end and 101 when
// start-up failed; a store that could not be opened leaves the window open to say so, and
// its end is 101 too.
#pragma once

#include <chrono>
#include <string>

#include "shell/window.hpp"

namespace tarvion::app {

class App;

struct Options {
  bool serve = false;  // browser mode instead of the native window
  int port = 0;        // browser mode: 0 picks a free port
  // Native window: what only test tools set (a script its page runs before the front end,
  // and the like); the program itself has no way to.
  shell::WindowOptions window;
};

int run(const Options& options);

// How long the exit waits for commands still running before the store closes under them.
inline constexpr std::chrono::milliseconds kExitGrace{5000};

// After the event loop: the scheduler stops, the blocking pool drops what has not started
// and gets kExitGrace for what runs, then the store closes, so no work writes after it.
void shut_down(App& app, std::chrono::milliseconds grace = kExitGrace);

}  // namespace tarvion::app
