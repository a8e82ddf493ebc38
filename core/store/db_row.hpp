// Strict reading of result rows: a mapper reads its columns by position through a
// RowReader, which remembers the first column that does not hold what the record
// needs (a NULL or a number in a text column, a number out of the field's range).
// The mapper then fails as a whole with that fault, as a Db error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/core_error.hpp"
#include "store/db.hpp"

namespace tarvion::db {

class RowReader {
 public:
  explicit RowReader(const Statement& st) : st_(st) {}

  std::string text(int col);
  std::optional<std::string> opt_text(int col);  // NULL reads as nothing
  int64_t int64(int col);
  uint16_t u16(int col);  // 0 to 65535
  uint32_t u32(int col);  // 0 to 4294967295
  bool flag(int col);     // an integer; any value other than 0 is true

  // The value when every column read so far was sound, else the first fault.
  template <class T>
  Result<T> finish(T value) const {
    if (fault_) return fail(*fault_);
    return value;
  }

 private:
  bool expect(int col, int type);
  int64_t in_range(int col, int64_t max);
  void fault(std::string text);

  const Statement& st_;
  std::optional<CoreError> fault_;
};

// The outcome of a write whose count of changed rows nobody needs.
inline Status done(const Result<int64_t>& changed) {
  if (!changed) return fail(changed.error());
  return {};
}

// Steps through every row, mapping each with `map` (a callable taking the statement
// and returning Result<T>); the first error of stepping or mapping drops the rows read.
template <class T, class Map>
Result<std::vector<T>> collect_rows(Statement& st, Map&& map) {
  std::vector<T> out;
  for (;;) {
    auto more = st.step();
    if (!more) return fail(more.error());
    if (!*more) return out;
    auto row = map(st);
    if (!row) return fail(row.error());
    out.push_back(std::move(*row));
  }
}

}  // namespace tarvion::db
