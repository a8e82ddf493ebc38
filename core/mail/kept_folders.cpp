/*
 * Keeps an account's folder list as rows numbered by position and reads it back in that order. A
 * server's answer enters at folder_listing: a good one is written through keep_folder_list and
 * passed on, while a failure may be answered from kept_folder_list. Both the reading and the
 * comparison before a write go through read_kept, which takes a bare connection so that it runs
 * under whichever store lock its caller already holds.
 */
#include "mail/kept_folders.hpp"

#include <cstdio>

#include "store/db_row.hpp"

namespace tarvion {

namespace {

// The indexes 0 to 6 are the column order of the SELECT in read_kept, so the two must change
// together.
Result<FolderInfo> folder_from_row(const db::Statement& st) {
  db::RowReader r(st);
  FolderInfo f;
  f.name = r.text(0);
  f.display = r.text(1);
  f.delimiter = r.text(2);
  f.role = r.text(3);
  f.unread = r.u32(4);
  f.total = r.u32(5);
  f.space = r.text(6);
  return r.finish(std::move(f));
}

Result<std::vector<FolderInfo>> read_kept(db::Connection& c, std::string_view account_id) {
  auto st = c.prepare(
      "SELECT name, display, delimiter, role, unread, total, space FROM kept_folders "
      "WHERE account_id=?1 ORDER BY position");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, account_id); !b) return fail(b.error());
  return db::collect_rows<FolderInfo>(*st, folder_from_row);
}

}  // namespace

Result<std::vector<FolderInfo>> kept_folder_list(const Store& store, std::string_view account_id) {
  auto lk = store.read();
  return read_kept(lk.conn(), account_id);
}

Status keep_folder_list(const Store& store, std::string_view account_id, const std::vector<FolderInfo>& rows) {
  // Held from the comparison to the commit, so the list compared is the one replaced.
  auto lk = store.lock();
  // A list as it was costs no write, so a store that takes none (a full disk) still lists.
  if (auto kept = read_kept(lk.conn(), account_id); kept && *kept == rows) return {};
  // The delete and the inserts are one transaction, so a list is replaced whole; an empty `rows`
  // commits just the delete.
  auto tx = db::Transaction::begin_immediate(lk.conn());
  if (!tx) return fail(tx.error());
  if (auto r = lk->execute("DELETE FROM kept_folders WHERE account_id=?1", account_id); !r) return fail(r.error());
  auto st = lk->prepare(
      "INSERT INTO kept_folders (account_id, position, name, display, delimiter, role, unread, total, space) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  if (!st) return fail(st.error());
  int64_t position = 0;
  for (const FolderInfo& f : rows) {
    // The one prepared insert serves every row, and it has to be reset after a run before it takes
    // new bindings.
    st->reset();
    if (auto b =
            st->bind_all(account_id, position++, f.name, f.display, f.delimiter, f.role, f.unread, f.total, f.space);
        !b)
      return fail(b.error());
    if (auto r = st->run(); !r) return fail(r.error());
  }
  // Lets go of the insert statement before the commit, so it is not still open on the connection
  // when the transaction ends.
  st = db::Statement();
  return tx->commit();
}

Result<FolderListing> folder_listing(const Store& store, std::string_view account_id,
                                     Result<std::vector<FolderInfo>> fresh) {
  if (fresh) {
    // The answer is the server's whether or not it could be kept; the next offline start
    // then shows an older list, which is said on standard error.
    if (auto kept = keep_folder_list(store, account_id, *fresh); !kept)
      std::fprintf(stderr, "zoznam priečinkov sa neuložil: %s\n", kept.error().text.c_str());
    return FolderListing{std::move(*fresh), std::nullopt};
  }
  if (decided_kind(fresh.error()) != ErrorKind::OutOfReach) return fail(std::move(fresh.error()));
  auto kept = kept_folder_list(store, account_id);
  // A store that cannot be read and an empty kept list both count as nothing kept: the caller gets
  // the server's failure, not the store's.
  if (!kept || kept->empty()) return fail(std::move(fresh.error()));
  return FolderListing{std::move(*kept), std::move(fresh.error())};
}

}  // namespace tarvion
