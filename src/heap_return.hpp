// Freed heap handed back to the system once the work that used it is over. glibc keeps
// what a large command freed (a whole folder's headers, its answer text) in its arenas,
// one per worker thread that ever allocated, and gives it back only at the top of each
// heap, so a process that synced a large folder once held several times its idle size
// for good. A second of quiet after the last asynchronous answer, malloc_trim gives the
// free pages of every arena back; a call arriving meanwhile moves that second on, so a
// busy stretch pays it once, after its end.
#pragma once

namespace tarvion::app {

class HeapReturn {
 public:
  HeapReturn() = default;
  ~HeapReturn();
  HeapReturn(const HeapReturn&) = delete;
  HeapReturn& operator=(const HeapReturn&) = delete;

  // On the main thread, after an asynchronous command's answer went out.
  void after_answer();

 private:
  unsigned timer_ = 0;  // the pending GLib timeout, 0 when none
};

}  // namespace tarvion::app
