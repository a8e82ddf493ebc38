/*
 * Stores contacts grouped by source and reads them back for search, counting and JSON output. Both
 * ways of writing go through write_contacts, which makes its deletions and insertions one
 * transaction under the writer's lock, so a failure part way leaves the table's rows as they were.
 * A contact's firms lie in one column as JSON text, which is parsed into a list when a row is
 * read. Searching takes the writer's lock too, because it may first have to add that column; the
 * counts do not touch it and use the short reads' pool.
 */
#include "store/store_contacts.hpp"

#include <nlohmann/json.hpp>

#include "store/bezdia.hpp"
#include "store/db_row.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

namespace {

// Databases from before the firm list lack the column; it is added on demand, and the
// duplicate-column failure on every later call is expected.
void add_companies_column(db::Connection& c) {
  (void)c.exec_batch("ALTER TABLE contacts ADD COLUMN companies TEXT NOT NULL DEFAULT '[]'");
}

}  // namespace

// Malformed JSON comes back from the parser as a discarded value, not an exception, so it gives an
// empty list like any other non-array. One element that is not a string empties the whole result:
// ["A", 1] gives nothing, not "A".
std::vector<std::string> parse_companies_json(std::string_view text) {
  auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!j.is_array()) return {};
  std::vector<std::string> out;
  for (const auto& e : j) {
    if (!e.is_string()) return {};
    out.push_back(e.get<std::string>());
  }
  return out;
}

// Columns are taken by position, so the SELECT in contact_search must keep this order, with
// companies at index 7.
Result<ContactRow> contact_from_row(const db::Statement& st) {
  db::RowReader r(st);
  std::string companies = r.text(7);
  ContactRow c{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6), {}};
  c.companies = parse_companies_json(companies);
  return r.finish(std::move(c));
}

Result<std::pair<std::string, uint32_t>> source_count_from_row(const db::Statement& st) {
  db::RowReader r(st);
  std::pair<std::string, uint32_t> p{r.text(0), r.u32(1)};
  return r.finish(std::move(p));
}

nlohmann::ordered_json serialize_contact_row(const ContactRow& c) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = c.id;
  j["source"] = c.source;
  j["name"] = c.name;
  j["email"] = c.email;
  j["phone"] = c.phone;
  j["company"] = c.company;
  j["position"] = c.position;
  j["companies"] = c.companies;
  return j;
}

namespace {

Status write_contacts(const Store& store, std::string_view source, std::span<const ContactEntry> contacts, bool replace,
                      std::span<const std::string> superseded = {}) {
  auto lk = store.lock();
  // Runs before the transaction begins, so that a rollback of the contacts cannot take the new
  // column away again.
  add_companies_column(lk.conn());
  auto tx = db::Transaction::begin(lk.conn());
  if (!tx) return fail(tx.error());
  // With an empty `contacts` this still runs, leaving the source with no contacts.
  if (replace)
    if (auto r = lk->execute("DELETE FROM contacts WHERE source = ?1", source); !r) return fail(r.error());
  // Deleted before the insertions, so an id that is both superseded and in `contacts` ends up
  // stored. Matching the source as well spares the same id under another source.
  for (const auto& id : superseded)
    if (auto r = lk->execute("DELETE FROM contacts WHERE source = ?1 AND id = ?2", source, id); !r)
      return fail(r.error());
  for (const auto& c : contacts) {
    auto r = lk->execute(
        "INSERT OR REPLACE INTO contacts (id, source, name, email, phone, company, position, companies) "
        "VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
        c.id, source, c.name, c.email, c.phone, c.company, c.position, c.companies);
    if (!r) return fail(r.error());  // rolls back: the source keeps its previous contacts
  }
  return tx->commit();
}

}  // namespace

Status replace_contacts(const Store& store, std::string_view source, std::span<const ContactEntry> contacts) {
  return write_contacts(store, source, contacts, true);
}

Status upsert_contacts(const Store& store, std::string_view source, std::span<const ContactEntry> contacts,
                       std::span<const std::string> superseded) {
  return write_contacts(store, source, contacts, false, superseded);
}

Result<std::vector<ContactRow>> contact_search(const Store& store, std::string_view text, uint32_t limit,
                                               bool all) {
  // The parentheses keep the OR alternatives together: AND binds tighter, so without them the
  // email condition added below would restrict the phone match alone.
  std::string sql =
      "SELECT id, source, name, email, phone, company, position, companies FROM contacts WHERE (bezdia_znaky(name) "
      "LIKE ?1 OR bezdia_znaky(email) LIKE ?1 OR bezdia_znaky(company) LIKE ?1 OR bezdia_znaky(companies) LIKE ?1 "
      "OR bezdia_znaky(phone) LIKE ?1)";
  if (!all) sql += " AND email != ''";
  sql += " ORDER BY name LIMIT ?2";
  // Trimmed before the wildcards go on: " Eva " becomes "%Eva%", then is folded to compare with
  // the folded columns.
  std::string pattern = bezdia_fold_marks("%" + std::string(trim_white(text)) + "%");
  auto lk = store.lock();
  add_companies_column(lk.conn());
  auto st = lk->prepare(sql);
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(pattern, limit); !b) return fail(b.error());
  return db::collect_rows<ContactRow>(*st, contact_from_row);
}

Result<uint32_t> contacts_count(const Store& store) {
  auto lk = store.read();
  auto st = lk->prepare("SELECT COUNT(*) FROM contacts");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  // COUNT(*) without GROUP BY yields one row even for an empty table, so the step's result needs
  // no test for a missing row.
  db::RowReader r(*st);
  uint32_t n = r.u32(0);
  return r.finish(n);
}

// A source without contacts forms no group, so it is absent from the result, not listed with zero.
Result<std::vector<std::pair<std::string, uint32_t>>> contact_counts_by_source(const Store& store) {
  auto lk = store.read();
  auto st = lk->prepare("SELECT source, COUNT(*) FROM contacts GROUP BY source");
  if (!st) return fail(st.error());
  std::vector<std::pair<std::string, uint32_t>> out;
  for (;;) {
    auto more = st->step();
    if (!more) return fail(more.error());  // a partial count would pass for the whole
    if (!*more) break;
    if (auto row = source_count_from_row(*st)) out.push_back(std::move(*row));
  }
  return out;
}

}  // namespace tarvion
