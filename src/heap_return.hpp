// Freed heap handed back to the system once the work that used it is over. glibc keeps
// what a large command freed (a whole folder's headers, its answer text) in its arenas,
// one per worker thread that ever allocated, and gives it back only at the top of each
// heap, so a process that synced a large folder once held several times its idle size
// for good. A second of quiet after the last asynchronous call ended, malloc_trim gives
// the free pages of every arena back; a call arriving meanwhile moves that second on, so
// a busy stretch pays it once, after its end.
//
// Freed small blocks are merged at once, by the thread that frees them, never left for the
// next allocation of whatever call that thread runs next.
//
// Never while a call is in flight: malloc_trim holds each arena's lock while it walks it,
// and every thread allocating there waits, so a trim in the middle of a long list or a
// sync (a second without an answer) held a settings read for as long as the trim took.
#pragma once

#include <functional>

namespace tarvion::app {

class HeapReturn {
 public:
  HeapReturn();
  ~HeapReturn();
  HeapReturn(const HeapReturn&) = delete;
  HeapReturn& operator=(const HeapReturn&) = delete;

  // On the main thread: an asynchronous call (or the work left for after an answer)
  // started, and later its end, after its answer went out.
  void call_started();
  void after_answer();

  // What gives the heap back; malloc_trim unless a test watches it.
  std::function<void()> give_back;

 private:
  unsigned timer_ = 0;  // the pending GLib timeout, 0 when none
  int in_flight_ = 0;
};

}  // namespace tarvion::app
