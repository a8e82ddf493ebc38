/*
 * Reads and updates the sync state held in `folder_validity`. Reads use the read connection; both
 * writers take the writer lock and only UPDATE, so a folder without a row gets none and the call
 * still succeeds.
 */
#include "store/folder_state.hpp"

#include <limits>

#include "store/cache_commits.hpp"
#include "store/db_row.hpp"

namespace tarvion {

Result<FolderState> kept_folder_state(const Store& store, std::string_view account_id, std::string_view folder) {
  auto lk = store.read();
  auto st = lk->prepare(
      "SELECT uid_validity, highest_modseq, changedsince_refused FROM folder_validity "
      "WHERE account_id=?1 AND folder=?2");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(account_id, folder); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  // A folder without a row reads as all zeros, the same as one with nothing kept.
  if (!*row) return FolderState{};
  db::RowReader r(*st);
  FolderState kept;
  kept.uid_validity = r.u32(0);
  const int64_t modseq = r.int64(1);
  // A negative number would become a huge unsigned one when cast, so it counts as not kept.
  kept.highest_modseq = modseq < 0 ? 0 : static_cast<uint64_t>(modseq);
  kept.changedsince_refused = r.int64(2) != 0;
  return r.finish(kept);
}

Status keep_changedsince_refused(const Store& store, std::string_view account_id) {
  auto lk = store.lock();
  // Rows already marked are left out, so repeating the call rewrites nothing.
  return db::done(lk.conn().execute(
      "UPDATE folder_validity SET changedsince_refused=1 WHERE account_id=?1 AND changedsince_refused=0", account_id));
}

Status keep_highest_modseq(const Store& store, std::string_view account_id, std::string_view folder,
                           uint64_t highest_modseq) {
  // Mod-sequences are at most 2^63 - 1; a larger one is not kept rather than stored wrong.
  if (highest_modseq > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) highest_modseq = 0;
  auto lk = store.lock();
  // Declared after `lk`, so it is destroyed first, with the lock still held.
  CacheCommits relaxed(lk.conn());  // each sync's last write: its wait for the disk was a good part of a first sync
  // The last condition skips the write when the stored number is already the same.
  return db::done(lk.conn().execute(
      "UPDATE folder_validity SET highest_modseq=?3 WHERE account_id=?1 AND folder=?2 AND highest_modseq<>?3",
      account_id, folder, static_cast<int64_t>(highest_modseq)));
}

}  // namespace tarvion
