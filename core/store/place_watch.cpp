/*
 * Counts, for each open watch, the rows a folder gains or loses above, within and below a band of
 * its list. watch_place makes the temporary table and triggers where absent and inserts a row
 * holding the band's two ends; from then on the triggers count inside the statement that changes a
 * message. changes() reads that row, and the destructor deletes it and drops the triggers once no
 * row is left. A watch keeps a pointer to its store, which must outlive it.
 */
#include "store/place_watch.hpp"

#include <utility>

#include "store/db.hpp"
#include "store/store.hpp"

namespace tarvion {

namespace {

// One row per open watch, with the band's first (top) and last (low) rows; the triggers keep
// every watch of the changed row's folder. Both are made with the first watch; the triggers go
// with the last one (the empty table stays, and costs no write): temporary triggers run even
// where the writer switches the file's own off (a large header batch), and each row a sync
// writes would pay for them.
constexpr const char* kTable = R"SQL(
CREATE TEMP TABLE IF NOT EXISTS place_watches (
  id INTEGER PRIMARY KEY,
  account_id TEXT NOT NULL,
  folder TEXT NOT NULL,
  top_date TEXT NOT NULL,
  top_uid INTEGER NOT NULL,
  low_date TEXT NOT NULL,
  low_uid INTEGER NOT NULL,
  above INTEGER NOT NULL DEFAULT 0,
  within INTEGER NOT NULL DEFAULT 0,
  below INTEGER NOT NULL DEFAULT 0,
  anew INTEGER NOT NULL DEFAULT 0,
  flags INTEGER NOT NULL DEFAULT 0
);
)SQL";

// A comparison gives 1 or 0, so an inserted or deleted row moves one of the three counts. Row
// values compare by date, then by uid: with the top at uid 40, a new row of the same date is above
// with uid 41 and within with uid 40. An update takes the old place out and puts the new one in,
// so a row moved between folders leaves one watch and enters another. A uid_validity that was 0
// was unknown, so learning it does not set anew.
constexpr const char* kTriggers = R"SQL(
CREATE TEMP TRIGGER IF NOT EXISTS place_watches_ai AFTER INSERT ON main.messages BEGIN
  UPDATE place_watches SET above = above + ((new.date, new.uid) > (top_date, top_uid)),
                           below = below + ((new.date, new.uid) < (low_date, low_uid)),
                           within = within + ((new.date, new.uid) BETWEEN (low_date, low_uid) AND (top_date, top_uid))
    WHERE account_id = new.account_id AND folder = new.folder;
END;
CREATE TEMP TRIGGER IF NOT EXISTS place_watches_ad AFTER DELETE ON main.messages BEGIN
  UPDATE place_watches SET above = above - ((old.date, old.uid) > (top_date, top_uid)),
                           below = below - ((old.date, old.uid) < (low_date, low_uid)),
                           within = within - ((old.date, old.uid) BETWEEN (low_date, low_uid) AND (top_date, top_uid))
    WHERE account_id = old.account_id AND folder = old.folder;
END;
CREATE TEMP TRIGGER IF NOT EXISTS place_watches_au AFTER UPDATE OF account_id, folder, date, uid ON main.messages
  WHEN old.account_id IS NOT new.account_id OR old.folder IS NOT new.folder OR old.date IS NOT new.date
    OR old.uid IS NOT new.uid BEGIN
  UPDATE place_watches SET above = above - ((old.date, old.uid) > (top_date, top_uid)),
                           below = below - ((old.date, old.uid) < (low_date, low_uid)),
                           within = within - ((old.date, old.uid) BETWEEN (low_date, low_uid) AND (top_date, top_uid))
    WHERE account_id = old.account_id AND folder = old.folder;
  UPDATE place_watches SET above = above + ((new.date, new.uid) > (top_date, top_uid)),
                           below = below + ((new.date, new.uid) < (low_date, low_uid)),
                           within = within + ((new.date, new.uid) BETWEEN (low_date, low_uid) AND (top_date, top_uid))
    WHERE account_id = new.account_id AND folder = new.folder;
END;
CREATE TEMP TRIGGER IF NOT EXISTS place_watches_flags AFTER UPDATE OF seen, flagged ON main.messages
  WHEN old.seen IS NOT new.seen OR old.flagged IS NOT new.flagged BEGIN
  UPDATE place_watches SET flags = flags + 1
    WHERE account_id = new.account_id AND folder = new.folder
      AND ((new.date, new.uid) BETWEEN (low_date, low_uid) AND (top_date, top_uid)
        OR (new.thread_id <> '' AND (SELECT date, uid FROM main.message_threads t
              WHERE t.account_id = new.account_id AND t.folder = new.folder AND t.thread_id = new.thread_id
              ORDER BY date DESC, uid DESC LIMIT 1) BETWEEN (low_date, low_uid) AND (top_date, top_uid)));
END;
CREATE TEMP TRIGGER IF NOT EXISTS place_watches_anew AFTER UPDATE OF uid_validity ON main.folder_validity
  WHEN old.uid_validity IS NOT new.uid_validity AND old.uid_validity <> 0 BEGIN
  UPDATE place_watches SET anew = 1 WHERE account_id = new.account_id AND folder = new.folder;
END;
)SQL";

}  // namespace

// The destructor drops the triggers by these names, and header_inserts_left_to_filler accepts them
// on messages. A trigger added to kTriggers needs its name here too, or it outlives the last
// watch.
std::span<const char* const> place_watch_triggers() {
  static constexpr const char* kNames[] = {"place_watches_ai", "place_watches_ad", "place_watches_au",
                                           "place_watches_flags", "place_watches_anew"};
  return kNames;
}

// `top` must not be older than `low`: with the ends swapped BETWEEN matches no row, and a row
// lying between them counts both above and below.
Result<PlaceWatch> watch_place(const Store& store, std::string_view account_id, std::string_view folder,
                               const ListCursor& top, const ListCursor& low) {
  // One lock covers all the steps: another watch ending in between could drop the triggers just
  // made, and another insert would change last_insert_rowid.
  auto lk = store.lock();
  if (auto made = lk->exec_batch(std::string(kTable) + kTriggers); !made) return fail(made.error());
  auto r = lk->execute(
      "INSERT INTO temp.place_watches (account_id, folder, top_date, top_uid, low_date, low_uid) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      account_id, folder, top.date, int64_t{top.uid}, low.date, int64_t{low.uid});
  if (!r) return fail(r.error());
  return PlaceWatch(store, lk->last_insert_rowid());
}

// The moved-from watch keeps id 0, which its destructor takes as nothing to delete; SQLite numbers
// these rows from 1.
PlaceWatch::PlaceWatch(PlaceWatch&& o) noexcept : store_(o.store_), id_(std::exchange(o.id_, 0)) {}

PlaceWatch::~PlaceWatch() {
  if (id_ == 0) return;
  auto lk = store_->lock();
  // A failure here loses no data: a watch left in the table counts for nothing, and the
  // triggers left only cost the writes a little until the next watch ends.
  (void)lk->execute("DELETE FROM temp.place_watches WHERE id = ?1", id_);
  bool others = true;
  {
    auto st = lk->prepare("SELECT EXISTS (SELECT 1 FROM temp.place_watches)");
    if (!st) return;
    auto row = st->step();
    // A failed read counts as others being open, since dropping the triggers would freeze the
    // counts of a watch still in use.
    others = !row || !*row || st->flag(0);
  }
  if (others) return;
  for (const char* name : place_watch_triggers())
    (void)lk->exec_batch(std::string("DROP TRIGGER IF EXISTS temp.") + name);
}

// Reading does not reset the totals. The three places are net, so a row added and deleted again
// gives 0, while flags only grows: a message marked read, then unread, adds 2.
Result<PlaceChanges> PlaceWatch::changes() const {
  auto lk = store_->lock();
  auto st = lk->prepare("SELECT above, within, below, anew, flags FROM temp.place_watches WHERE id = ?1");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(id_); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return PlaceChanges{};
  return PlaceChanges{st->int64(0), st->int64(1), st->int64(2), st->flag(3), st->int64(4)};
}

}  // namespace tarvion
