// Where the rows the thread entries do not hold yet lie, by thread, kept in memory.
//
// A page's thread facts need, for each thread on it, the rows the entries (thread_rows.hpp)
// lack; those are the rowids above `upto`, and without an index on the thread id they could
// only be found by reading every one of them: half a second per page on an older cache of a
// million rows, 20-40 ms after a first sync of 100,000. Here each row the writer inserts, or
// gives another account, folder or thread, is noted under a hash of that key as it is
// written (ThreadRowNotes, a hook of the writing connection), and the rows above `upto`
// that the file held before are read once when the store opens. A reader then
// seeks the noted rowids of its page's threads and takes those its own snapshot shows with
// the thread asked for: a note is never wrong by more than a row that is no longer there
// or no longer the thread's.
//
// The notes cover what a reader needs only when the writer is the file's one writer (the
// instance lock sees to it) and once the rows held before are read; a reader is told when
// they may not cover its snapshot, and then reads the rows as before.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvion {

// The key a row is noted under: its account, folder and thread id.
uint64_t unfilled_thread_key(std::string_view account_id, std::string_view folder, std::string_view thread_id);

class UnfilledThreads {
 public:
  // A row under its key.
  struct Note {
    uint64_t key;
    int64_t rowid;
    auto operator<=>(const Note&) const = default;
  };

  // A row took `rowid` (an insert), or got this key (an update of its account, folder or
  // thread id); a row without a thread id has no key.
  void noted(int64_t rowid, std::optional<uint64_t> key);
  // The rows above `upto` that a snapshot with `upto` filled and `largest` as its largest
  // rowid held (`held`, in any order): from now on the notes cover every row above `upto`.
  // They are sorted on the caller's thread before the notes' lock is taken: the million rows
  // of an older cache sorted under it (some 80 ms) held up the writer's next note and the
  // first page asked with threads.
  void loaded(int64_t upto, int64_t largest, std::vector<Note> held = {});
  // The filler reached `upto`: the notes at or below it are no longer needed.
  void filled(int64_t upto);

  // For a reader whose snapshot has the entries filled up to `upto` and `largest` as its
  // largest rowid: the rowids noted above `upto` under each key, in its order, each once; none
  // where the notes may not cover that snapshot.
  std::optional<std::vector<std::vector<int64_t>>> rows_of(std::span<const uint64_t> keys, int64_t upto,
                                                           int64_t largest) const;

  // The rowid at or below which no note is kept (the entries hold those rows).
  int64_t reach() const { return dropped_.load(std::memory_order_relaxed); }

  // How many notes are held (for a test of the memory they keep).
  size_t size() const;

 private:
  void drop_upto(int64_t upto);  // with m_ held
  mutable std::mutex m_;
  // Sorted up to `sorted_`, in the order noted after it; sorted further as readers ask.
  mutable std::vector<Note> notes_;
  mutable size_t sorted_ = 0;
  bool known_ = false;                // the rows held before were read
  std::atomic<int64_t> dropped_ = 0;  // no note at or below this rowid is kept
  int64_t largest_ = 0;               // the largest rowid noted or read
};

}  // namespace tarvion
