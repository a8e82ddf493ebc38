// Where a folder's changes fall beside the band a list holds of it. A list that holds only a
// band of a long folder sizes the rows above and below it from the folder's count; a change of
// that count alone does not say where it happened (new mail above the band, a row another
// client moved away below it). A watch names the band's first and last rows, and while it is
// open every row the cache gains or loses in that folder is counted above the first, from the
// first to the last, or below the last, whichever path writes it. The counts are kept in a
// temporary table of the writer connection, written by triggers in the same statement as the
// change; they exist only while a watch is open, and a page's read never meets them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "store/store_messages.hpp"

namespace tarvion {

class Store;

// The rows a folder gained (negative: lost) while a watch was open, by (date, uid).
struct PlaceChanges {
  int64_t above = 0;   // newer than the band's first row
  int64_t within = 0;  // from its first row to its last
  int64_t below = 0;   // older than its last row
  // The folder was made anew on the server (another UIDVALIDITY): its UIDs name other
  // messages, so the rows a band holds are no longer the folder's.
  bool anew = false;
  // Rows whose read mark or star changed from the band's first row to its last, or whose
  // thread's newest row lies there (a list of thread rows holds that row for the thread). A
  // thread's newest is read from its entries (thread_rows.hpp): a row the filler has not
  // reached yet counts by its own place alone.
  int64_t flags = 0;
};

// The names of the watches' triggers (on messages, and one on folder_validity).
std::span<const char* const> place_watch_triggers();

class PlaceWatch {
 public:
  PlaceWatch(PlaceWatch&& o) noexcept;
  PlaceWatch& operator=(PlaceWatch&&) = delete;
  PlaceWatch(const PlaceWatch&) = delete;
  ~PlaceWatch();
  // What the folder gained on each side since the watch began.
  Result<PlaceChanges> changes() const;

 private:
  friend Result<PlaceWatch> watch_place(const Store&, std::string_view, std::string_view, const ListCursor&,
                                        const ListCursor&);
  PlaceWatch(const Store& store, int64_t id) : store_(&store), id_(id) {}
  const Store* store_;
  int64_t id_;
};

// Starts counting the changes of the folder's rows beside the band from `top` to `low`.
Result<PlaceWatch> watch_place(const Store& store, std::string_view account_id, std::string_view folder,
                               const ListCursor& top, const ListCursor& low);

}  // namespace tarvion
