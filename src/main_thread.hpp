// Work handed to the thread that runs the GLib main loop (the window, the web view,
// the synchronous commands and every reply of the native transport live there).
#pragma once

#include <functional>

namespace tarvion::app {

// Queues `fn` on the default main context; it runs in a later loop iteration, also
// when called from the main thread itself.
void post_to_main(std::function<void()> fn);

}  // namespace tarvion::app
