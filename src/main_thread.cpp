/*
 * Moves the callable to the heap so it outlives the caller; GLib runs it once, then the destroy
 * notify deletes it.
 */
#include "main_thread.hpp"

#include <glib.h>

namespace tarvion::app {

void post_to_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace tarvion::app
