/*
 * Keeps one row per normalized address in its own table and answers, from that table and the
 * contacts, whether a sender is known. Writing and single lookups put an address through the same
 * normalization, so both use the same key, while the full list hands out the stored texts as they
 * are. Each public function takes the store's lock and creates the table before it touches it, so
 * none depends on another having run first.
 */
#include "store/store_written_addresses.hpp"

#include "store/db.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS pisane_adresy (email TEXT PRIMARY KEY, zdroj TEXT NOT NULL DEFAULT '', kedy TEXT "
    "NOT NULL DEFAULT (datetime('now')))";

constexpr size_t kMaxAddressBytes = 254;

std::string normalized(std::string_view address) { return lower_full(trim_white(address)); }

// A failed prepare, bind or step gives the same answer as no row: false.
bool has_row(db::Connection& c, const char* sql, const std::string& value) {
  auto st = c.prepare(sql);
  if (!st || !st->bind(1, value)) return false;
  auto row = st->step();
  return row && *row;
}

}  // namespace

Status remember_written_addresses(const Store& store, std::span<const std::string> addresses,
                                  std::string_view zdroj) {
  auto lk = store.lock();
  // Created before the transaction begins, so a rollback of the inserts leaves the table in place.
  if (auto r = lk->exec_batch(kCreateTable); !r) return r;
  auto tx = db::Transaction::begin(lk.conn());
  if (!tx) return fail(tx.error());
  for (const auto& a : addresses) {
    std::string email = normalized(a);
    if (email.find('@') == std::string::npos || email.size() > kMaxAddressBytes) continue;
    auto r = lk->execute(
        "INSERT INTO pisane_adresy (email, zdroj) VALUES (?1, ?2) ON CONFLICT(email) DO UPDATE SET "
        "kedy=datetime('now')",
        email, zdroj);
    if (!r) return fail(r.error());  // rolls back: none of this call's addresses stay
  }
  return tx->commit();
}

bool is_known_sender(const Store& store, std::string_view address) {
  std::string email = normalized(address);
  if (email.find('@') == std::string::npos) return false;
  auto lk = store.lock();
  (void)lk->exec_batch(kCreateTable);
  return has_row(lk.conn(), "SELECT 1 FROM pisane_adresy WHERE email = ?1", email) ||
         has_row(lk.conn(), "SELECT 1 FROM contacts WHERE lower(email) = ?1 LIMIT 1", email);
}

std::vector<std::string> known_sender_addresses(const Store& store) {
  std::vector<std::string> out;
  auto lk = store.lock();
  (void)lk->exec_batch(kCreateTable);
  // An address in both tables comes out twice, and a query that cannot be prepared does not stop
  // the other.
  for (const char* sql : {"SELECT email FROM pisane_adresy", "SELECT email FROM contacts WHERE email <> ''"}) {
    auto st = lk.conn().prepare(sql);
    if (!st) continue;
    for (auto row = st->step(); row && *row; row = st->step()) out.push_back(st->text(0));
  }
  return out;
}

}  // namespace tarvion
