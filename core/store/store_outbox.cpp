/*
 * Runs the outbox table's SQL, one or two statements per call, each call taking the store's lock
 * (or its read lock) for itself. A row is born by a plain insert or already sending, and an
 * attempt claims it, moves it through its states and releases or deletes it. The state changes
 * match on id alone and never look at `drzitel`, so the hold protects a row only among callers
 * that claim it first.
 */
#include "store/store_outbox.hpp"

#include "store/db_row.hpp"

namespace tarvion {

// Columns are read by position, so the SELECT in outbox_rows must keep this exact order.
Result<OutboxItem> outbox_item_from_row(const db::Statement& st) {
  db::RowReader r(st);
  OutboxItem o;
  o.id = r.int64(0);
  o.account_id = r.text(1);
  o.message = r.text(2);
  o.sent_folder = r.opt_text(3);
  o.send_at = r.text(4);
  o.status = r.text(5);
  o.error = r.text(6);
  o.pokusy = r.int64(7);
  o.created_at = r.text(8);
  o.message_id = r.text(9);
  return r.finish(std::move(o));
}

// The columns not named here, status and created_at among them, take the table's defaults.
Result<int64_t> outbox_insert(const Store& store, std::string_view account_id, std::string_view message,
                              const std::optional<std::string>& sent_folder, std::string_view send_at) {
  auto lk = store.lock();
  auto r = lk->execute("INSERT INTO outbox (account_id, message, sent_folder, send_at) VALUES (?1,?2,?3,?4)",
                       account_id, message, sent_folder, send_at);
  if (!r) return fail(r.error());
  // Read under the same lock as the insert, so another insert through this lock cannot change the
  // rowid in between.
  return lk->last_insert_rowid();
}

Result<std::vector<OutboxItem>> outbox_rows(const Store& store) {
  auto lk = store.read();
  // `bajty` is left out, so listing the queue does not load each message's bytes; outbox_bytes
  // fetches them for one row.
  auto st = lk->prepare(
      "SELECT id, account_id, message, sent_folder, send_at, status, error, pokusy, created_at, message_id FROM "
      "outbox "
      "ORDER BY send_at");
  if (!st) return fail(st.error());
  return db::collect_rows<OutboxItem>(*st, outbox_item_from_row);
}

// Reads the whole queue and scans it for the id, so the cost grows with the number of rows.
Result<std::optional<OutboxItem>> outbox_find(const Store& store, int64_t id) {
  auto rows = outbox_rows(store);
  if (!rows) return fail(rows.error());
  for (auto& row : *rows) {
    if (row.id == id) return std::optional<OutboxItem>(std::move(row));
  }
  return std::optional<OutboxItem>();
}

Result<int64_t> outbox_insert_sending(const Store& store, std::string_view account_id, std::string_view message,
                                      const std::optional<std::string>& sent_folder, std::string_view send_at,
                                      std::string_view message_id, std::string_view bytes, std::string_view holder) {
  auto lk = store.lock();
  auto r = lk->execute(
      "INSERT INTO outbox (account_id, message, sent_folder, send_at, status, message_id, bajty, drzitel) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
      account_id, message, sent_folder, send_at, kOutboxSending, message_id, bytes, holder);
  if (!r) return fail(r.error());
  return lk->last_insert_rowid();
}

Result<bool> outbox_claim(const Store& store, int64_t id, std::string_view holder) {
  auto lk = store.lock();
  // Test and write are one statement, so two claimants cannot both find the row free. A holder
  // claiming its own row again matches too and gets true.
  auto taken = lk->execute("UPDATE outbox SET drzitel=?2 WHERE id=?1 AND (drzitel='' OR drzitel=?2)", id, holder);
  if (!taken) return fail(taken.error());
  if (*taken > 0) return true;
  // Zero rows changed means either a missing row or another holder. If "A" holds row 7 and "B"
  // claims it, this finds the row and the answer is false; with no row 7 it is true.
  auto st = lk->prepare("SELECT 1 FROM outbox WHERE id=?1");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, id); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  return !*row;
}

Status outbox_release(const Store& store, int64_t id, std::string_view holder) {
  auto lk = store.lock();
  // Matching the holder keeps a late release from freeing a row someone else has claimed since.
  return db::done(lk->execute("UPDATE outbox SET drzitel='' WHERE id=?1 AND drzitel=?2", id, holder));
}

Status outbox_release_claims(const Store& store) {
  auto lk = store.lock();
  return db::done(lk->execute("UPDATE outbox SET drzitel='' WHERE drzitel<>''"));
}

Status outbox_mark_sending(const Store& store, int64_t id, std::string_view message_id, std::string_view bytes) {
  auto lk = store.lock();
  return db::done(lk->execute("UPDATE outbox SET status=?2, message_id=?3, bajty=?4 WHERE id=?1", id, kOutboxSending,
                              message_id, bytes));
}

Status outbox_set_status(const Store& store, int64_t id, std::string_view status, std::string_view error) {
  auto lk = store.lock();
  return db::done(lk->execute("UPDATE outbox SET status=?2, error=?3 WHERE id=?1", id, status, error));
}

Status outbox_copy_failed(const Store& store, int64_t id, std::string_view error, std::string_view send_at) {
  auto lk = store.lock();
  // The status stays among the accepted ones and `pokusy` is not raised, because the message
  // itself did go out.
  return db::done(lk->execute("UPDATE outbox SET status=?2, error=?3, send_at=?4 WHERE id=?1", id, kOutboxSent, error,
                              send_at));
}

Result<std::optional<std::string>> outbox_bytes(const Store& store, int64_t id) {
  auto lk = store.read();
  auto st = lk->prepare("SELECT bajty FROM outbox WHERE id=?1");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, id); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>();
  return st->opt_text(0);
}

Status outbox_mark_failed(const Store& store, int64_t id, std::string_view status, std::string_view error,
                          std::string_view send_at) {
  auto lk = store.lock();
  // The count is raised inside the statement from the stored value, so 2 becomes 3 without the
  // caller passing it.
  return db::done(lk->execute("UPDATE outbox SET status=?2, error=?3, pokusy=pokusy+1, send_at=?4 WHERE id=?1", id,
                       status, error, send_at));
}

Status outbox_delete(const Store& store, int64_t id) {
  auto lk = store.lock();
  return db::done(lk->execute("DELETE FROM outbox WHERE id=?1", id));
}

}  // namespace tarvion
