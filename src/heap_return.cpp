#include "heap_return.hpp"

#include <glib.h>
#include <malloc.h>

namespace tarvion::app {

namespace {
constexpr unsigned kQuietMs = 1000;
}

HeapReturn::~HeapReturn() {
  if (timer_ != 0) g_source_remove(timer_);
}

void HeapReturn::after_answer() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = g_timeout_add(
      kQuietMs,
      [](gpointer self) -> gboolean {
        static_cast<HeapReturn*>(self)->timer_ = 0;
        malloc_trim(0);
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace tarvion::app
