/*
 * Reads the schema a connection holds into plain maps and compares two such readings.
 * schema_snapshot lists the objects first, then asks for the columns of each table and view;
 * schema_missing walks the wanted snapshot, so extra objects and columns in the file go unnoticed.
 * A read error ends the snapshot, so a partial one is not returned.
 */
#include "store/schema_check.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

namespace {

// Table names come from sqlite_master or from the program's own schema, never from outside;
// they are quoted as identifiers all the same.
std::string quoted_identifier(std::string_view name) {
  std::string out = "\"";
  for (char ch : name) {
    // An inner quote is doubled, as SQL asks: a"b becomes "a""b".
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// A table that does not exist gives no rows here, so the answer is an empty set and not an error.
Result<std::set<std::string>> columns_of(db::Connection& c, std::string_view table) {
  auto st = c.prepare("PRAGMA table_info(" + quoted_identifier(table) + ")");
  if (!st) return fail(st.error());
  std::set<std::string> out;
  for (;;) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return out;
    out.insert(st->text(1));
  }
}

}  // namespace

Result<bool> column_exists(db::Connection& c, std::string_view table, std::string_view column) {
  auto cols = columns_of(c, table);
  if (!cols) return fail(cols.error());
  return cols->contains(std::string(column));
}

Result<SchemaSnapshot> schema_snapshot(db::Connection& c) {
  SchemaSnapshot snap;
  auto st = c.prepare("SELECT type, name, COALESCE(sql, '') FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'");
  if (!st) return fail(st.error());
  std::vector<std::string> tables;
  for (;;) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    std::string type = st->text(0), name = st->text(1);
    if (type == "table" || type == "view") tables.push_back(name);
    else snap.code[name] = st->text(2);
  }
  for (const auto& t : tables) {
    auto cols = columns_of(c, t);
    if (!cols) return fail(cols.error());
    snap.columns[t] = std::move(*cols);
  }
  // Without this table the query below could not be prepared; index_versions then stays empty.
  if (snap.columns.contains("hladanie_stav")) {
    auto s = c.prepare("SELECT tabulka, verzia FROM hladanie_stav");
    if (!s) return fail(s.error());
    for (;;) {
      auto row = s->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      snap.index_versions[s->text(0)] = s->int64(1);
    }
  }
  return snap;
}

// The maps are sorted, so the first gap is the first by name, with tables before code and code
// before versions. Wanted messages {date, uid} against a file with only uid gives "messages.date".
std::string schema_missing(const SchemaSnapshot& file, const SchemaSnapshot& wanted) {
  for (const auto& [table, cols] : wanted.columns) {
    auto have = file.columns.find(table);
    if (have == file.columns.end()) return table;
    for (const auto& col : cols)
      if (!have->second.contains(col)) return table + "." + col;
  }
  for (const auto& [name, sql] : wanted.code) {
    // The SQL is compared as text, so even a different space counts as missing.
    auto have = file.code.find(name);
    if (have == file.code.end() || have->second != sql) return name;
  }
  for (const auto& [table, version] : wanted.index_versions) {
    auto have = file.index_versions.find(table);
    if (have == file.index_versions.end() || have->second != version) return "hladanie_stav." + table;
  }
  return {};
}

}  // namespace tarvion
