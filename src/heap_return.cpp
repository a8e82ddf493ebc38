#include "heap_return.hpp"

#include <glib.h>
#include <malloc.h>

namespace tarvion::app {

namespace {
constexpr unsigned kQuietMs = 1000;
}

HeapReturn::HeapReturn() : give_back([] { malloc_trim(0); }) {}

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
