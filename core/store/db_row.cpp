/*
 * Checks a column's stored type before reading it, so SQLite's own conversions never turn a wrong
 * value into a plausible one. A failed check records a fault and yields a placeholder (empty text,
 * 0, false), so a mapper can read all its columns and learn of the failure once, from `finish`.
 */
#include "store/db_row.hpp"

#include <sqlite3.h>

namespace tarvion::db {

namespace {

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

}  // namespace

void RowReader::fault(std::string text) {
  // Later faults are dropped, so the error names the first bad column read.
  if (!fault_) fault_ = db_error(std::move(text), SQLITE_MISMATCH);
}

bool RowReader::expect(int col, int type) {
  int actual = sqlite3_column_type(st_.raw(), col);
  if (actual == type) return true;
  const char* name = sqlite3_column_name(st_.raw(), col);
  fault(std::string("Invalid column type ") + type_name(actual) + " at index: " + std::to_string(col) +
        ", name: " + (name ? name : ""));
  return false;
}

std::string RowReader::text(int col) { return expect(col, SQLITE_TEXT) ? st_.text(col) : std::string(); }

std::optional<std::string> RowReader::opt_text(int col) {
  if (st_.is_null(col)) return std::nullopt;
  return text(col);
}

int64_t RowReader::int64(int col) { return expect(col, SQLITE_INTEGER) ? st_.int64(col) : 0; }

int64_t RowReader::in_range(int col, int64_t max) {
  int64_t v = int64(col);
  // A wrong type arrives here as 0 and passes, keeping its own fault. For `u16`, 65536 faults and
  // reads as 0.
  if (v < 0 || v > max) {
    fault("Integer " + std::to_string(v) + " out of range at index " + std::to_string(col));
    return 0;
  }
  return v;
}

uint16_t RowReader::u16(int col) { return static_cast<uint16_t>(in_range(col, UINT16_MAX)); }

uint32_t RowReader::u32(int col) { return static_cast<uint32_t>(in_range(col, int64_t{UINT32_MAX})); }

bool RowReader::flag(int col) { return int64(col) != 0; }

}  // namespace tarvion::db
