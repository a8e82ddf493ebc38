// The contact search of address completion, answered from memory. It runs at every
// keystroke, and a LIKE over five columns of 50,000 rows takes tens of
// milliseconds; a copy of the table sorted by name answers the same rows in well under
// that, stopping as soon as `limit` rows are found.
//
// The copy is exact: temporary triggers on `contacts` count every insert, update and
// delete made on the connection (by any code, inside transactions that may still roll
// back along with the count), and a search whose count differs from the copy's reads
// the table again. Matching is SQLite's LIKE of "%" + trimmed text + "%" over both sides
// folded by bezdia_fold_marks (no case, no accents, composed or not): "%" any run of
// characters, "_" one character. The folded copy lives only in memory, made anew from the
// table, so a change of the fold needs nothing done to stored rows.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.hpp"
#include "store/store_contacts.hpp"

namespace tarvion {

// One per store (the application state holds it); a search on another connection starts
// watching that one instead.
class ContactSearchCache {
 public:
  // The rows contact_search gives for the same arguments, in the same order (rows of
  // equal names in the table's order).
  Result<std::vector<ContactRow>> search(const Store& store, std::string_view text, uint32_t limit, bool all);
  // Reads the table again if it changed, so that the next search finds the copy current;
  // after writing contacts.
  Status refresh(const Store& store);

 private:
  struct Entry {
    ContactRow row;
    std::string companies_text;  // as stored, for matching
    std::string folded;          // the five matched fields folded by bezdia_fold_marks, each ended by NUL
  };
  // Under mutex_ and the store's lock: starts counting the changes of this connection.
  Status watch(db::Connection& c);
  static Result<int64_t> generation_of(db::Connection& c);
  static Result<std::vector<Entry>> read_all(db::Connection& c);
  static void fold_all(std::vector<Entry>& rows);
  // Under mutex_: reads the table again when it changed since the copy was made.
  Status bring_up_to_date(const Store& store);
  std::mutex mutex_;
  const void* connection_ = nullptr;  // the connection being watched
  int64_t generation_ = -1;
  std::vector<Entry> by_name_;
};

// SQLite's LIKE (no ESCAPE): true when `text` matches `pattern`.
bool like_match(std::string_view pattern, std::string_view text);

}  // namespace tarvion
