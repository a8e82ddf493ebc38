#include "heap_return.hpp"

#include <glib.h>
#include <malloc.h>

namespace tarvion::app {

namespace {
constexpr unsigned kQuietMs = 1000;
}

HeapReturn::HeapReturn() : give_back([] { malloc_trim(0); }) {
  // Small blocks are merged with their free neighbours as they are freed, by the thread that
  // frees them. glibc's fast bins put that off until a later, larger allocation in the same
  // arena, and a worker that had just let go of a long list's million strings made the next
  // call it took (a settings read) merge them all first: 300 ms for a 1 ms command.
  mallopt(M_MXFAST, 0);
}

HeapReturn::~HeapReturn() {
  if (timer_ != 0) g_source_remove(timer_);
}

void HeapReturn::call_started() {
  ++in_flight_;
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

void HeapReturn::after_answer() {
  if (in_flight_ > 0) --in_flight_;
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
  if (in_flight_ > 0) return;
  timer_ = g_timeout_add(
      kQuietMs,
      [](gpointer self) -> gboolean {
        auto* heap = static_cast<HeapReturn*>(self);
        heap->timer_ = 0;
        heap->give_back();
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace tarvion::app
