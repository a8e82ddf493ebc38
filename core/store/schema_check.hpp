// What a database file already holds of the schema, compared with what the schema steps
// make: opening skips every write when the file has it all, so that a file on a full disk
// (or one that another program holds for writing) still opens for reading.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "store/db.hpp"

namespace tarvion {

struct SchemaSnapshot {
  std::map<std::string, std::set<std::string>> columns;  // every table (views too): its columns
  std::map<std::string, std::string> code;               // every index and trigger: its SQL
  std::map<std::string, int64_t> index_versions;         // the search index's state per table
};

Result<SchemaSnapshot> schema_snapshot(db::Connection& c);

// The first thing `wanted` has that `file` lacks, as "table.column", "table" or the index's
// or trigger's name; empty when the file has everything (more is fine: a newer program's).
// `code` may differ only where `wanted` has it: an index or trigger of the same name with
// other SQL is missing too.
std::string schema_missing(const SchemaSnapshot& file, const SchemaSnapshot& wanted);

// Whether `table` has `column` (PRAGMA table_info).
Result<bool> column_exists(db::Connection& c, std::string_view table, std::string_view column);

}  // namespace tarvion
