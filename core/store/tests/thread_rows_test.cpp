// The thread facts wherever the filler of the thread entries stands: none of a folder's rows
// filled, some, all; each way the store changes rows made before the fill, between its
// batches and after it, and the fill finished after the change.
#include "store/thread_rows.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "store/bezdia.hpp"
#include "store/db.hpp"
#include "store/tests/cache_fixture.hpp"
#include "store/unfilled_threads.hpp"

namespace tarvion {
namespace {

using testing::header;
using Uids = std::vector<uint32_t>;
using Facts = std::vector<std::pair<uint32_t, ThreadFacts>>;

MessageSummary row(uint32_t uid, uint32_t day, const char* thread, bool seen) {
  MessageSummary m = header(uid, "2024-06-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T08:00:00Z");
  m.thread_id = thread;
  m.seen = seen;
  return m;
}

// Threads spread over the folder, a tie of dates, rows without a thread id, unread rows old
// and new.
const std::vector<MessageSummary> kRows = {row(1, 1, "A", true), row(2, 2, "B", true),   row(3, 3, "A", false),
                                           row(4, 4, "", false), row(5, 5, "C", true),   row(6, 6, "A", true),
                                           row(7, 7, "C", true), row(8, 8, "D", true),   row(9, 8, "D", true),
                                           row(10, 9, "", true), row(11, 10, "B", true), row(12, 11, "E", false)};

class ThreadRowsTest : public testing::CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    // The fill is this test's to drive: a batch the filler began before the hold is over
    // once the store's lock is free again.
    hold_.emplace(store_.hold_filler());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    (void)store_.lock();
  }

  void seed(const std::string& folder, const std::vector<MessageSummary>& rows) {
    auto r = upsert_headers(store_, "acc-1", folder, rows);
    ASSERT_TRUE(r) << r.error().text;
  }

  int64_t largest_rowid() { return std::stoll(column("SELECT COALESCE(MAX(rowid),0) FROM messages")[0]); }
  int64_t upto() {
    auto lk = store_.lock();
    auto u = thread_rows_filled_upto(lk.conn());
    EXPECT_TRUE(u);
    return u ? *u : -1;
  }
  // Fills up to `rowid` (or everything), in batches of at most `batch` rowids.
  void fill_to(int64_t rowid, int64_t batch = 3) {
    for (int i = 0; i < 10'000 && upto() < rowid; ++i) {
      auto lk = store_.lock();
      auto step = thread_rows_fill_step(lk.conn(), std::min(batch, rowid - *thread_rows_filled_upto(lk.conn())));
      ASSERT_TRUE(step) << step.error().text;
      if (*step) return;
    }
  }
  void fill_all() { fill_to(INT64_MAX); }

  // What the facts are by their definition, read from the rows alone (no entry, no index).
  Facts reference(const std::string& folder) {
    Facts out;
    const std::string sql =
        "SELECT uid, thread_id = '' OR NOT EXISTS (SELECT 1 FROM messages t WHERE t.account_id = m.account_id AND "
        "t.folder = m.folder AND t.thread_id = m.thread_id AND (t.date, t.uid) > (m.date, m.uid)), "
        "CASE WHEN thread_id = '' THEN 1 ELSE (SELECT count(*) FROM messages t WHERE t.account_id = m.account_id "
        "AND t.folder = m.folder AND t.thread_id = m.thread_id) END, CASE WHEN thread_id = '' THEN seen = 0 ELSE "
        "EXISTS (SELECT 1 FROM messages t "
        "WHERE t.account_id = m.account_id AND t.folder = m.folder AND t.thread_id = m.thread_id AND t.seen = 0) "
        "END FROM messages m WHERE account_id = 'acc-1' AND folder = ?1 ORDER BY date DESC, uid DESC";
    auto lk = store_.lock();
    auto st = lk->prepare(sql);
    EXPECT_TRUE(st);
    if (!st) return out;
    EXPECT_TRUE(st->bind(1, folder));
    while (*st->step()) {
      const bool newest = st->flag(1);
      const auto n = static_cast<uint32_t>(st->int64(2));
      out.emplace_back(static_cast<uint32_t>(st->int64(0)),
                       newest ? ThreadFacts{true, n, st->flag(3)} : ThreadFacts{false, 0, false});
    }
    return out;
  }
  Uids reference_members(const std::string& folder, const std::string& thread) {
    Uids out;
    for (const auto& s : column("SELECT uid FROM messages WHERE account_id = 'acc-1' AND folder = '" + folder +
                                "' AND thread_id = '" + thread + "' ORDER BY date DESC, uid DESC"))
      out.push_back(static_cast<uint32_t>(std::stoul(s)));
    return out;
  }

  // The folder's pages of `size` rows read one after another, as a list walks them.
  Facts walk(const std::string& folder, uint32_t size, Towards towards) {
    Facts out;
    std::optional<ListCursor> from;
    for (int pages = 0; pages < 40; ++pages) {
      auto page = folder_page_threads(store_, "acc-1", folder, size, {towards, from});
      EXPECT_TRUE(page) << page.error().text;
      if (!page) break;
      Facts got;
      for (const auto& r : *page) got.emplace_back(r.m.uid, r.thread);
      out.insert(towards == Towards::older ? out.end() : out.begin(), got.begin(), got.end());
      if (page->size() < size) break;
      const auto& edge = towards == Towards::older ? page->back().m : page->front().m;
      from = ListCursor{edge.date, edge.uid};
    }
    return out;
  }

  // Whether the writer's notes cover a read now, so that the pages seek the rows not filled
  // yet by them rather than reading all of them.
  bool noted() {
    const UnfilledThreads* notes = store_.unfilled_threads();
    return notes && notes->rows_of({}, upto(), largest_rowid()).has_value();
  }

  // Every page size and direction, and every thread's members, against the definition.
  void expect_as_defined(const std::string& folder, const std::string& what) {
    const Facts want = reference(folder);
    for (uint32_t size : {1u, 3u, 50u})
      for (Towards towards : {Towards::older, Towards::newer}) {
        const Facts got = walk(folder, size, towards);
        ASSERT_EQ(got.size(), want.size()) << what << ", pages of " << size;
        for (size_t i = 0; i < got.size(); ++i) {
          EXPECT_EQ(got[i].first, want[i].first) << what << ", pages of " << size << ", row " << i;
          EXPECT_EQ(got[i].second, want[i].second)
              << what << ", pages of " << size << (towards == Towards::older ? " down" : " up") << ", uid "
              << got[i].first << " (filled up to rowid " << upto() << ")";
        }
      }
    for (const char* thread : {"A", "B", "C", "D", "E", "F"}) {
      auto members = folder_thread_members(store_, "acc-1", folder, thread);
      ASSERT_TRUE(members) << members.error().text;
      EXPECT_EQ(testing::uids_of(*members), reference_members(folder, thread)) << what << ", thread " << thread;
    }
  }

  std::optional<Store::FillerHold> hold_;
};

// Where the fill stands when a folder's rows change, and whether it is finished after.
enum class Fill { none, half, all };

TEST_F(ThreadRowsTest, FactsHoldWhereverTheFillStands) {
  // The same threads in another folder never count here.
  seed("Iný", {row(1, 12, "A", false), row(2, 12, "B", false), row(3, 12, "F", false)});
  fill_all();
  const CachedFlags unread_by_server[] = {{1, false, false}, {6, false, false}};
  const Uids newest_of_a{6}, newest_of_d{9};
  struct Change {
    const char* what;
    std::function<void(const std::string& folder)> apply;
  };
  const Change changes[] = {
      {"nothing", [](const std::string&) {}},
      {"a thread's newest row deleted",
       [&](const std::string& f) { ASSERT_TRUE(delete_uids(store_, "acc-1", f, newest_of_a)); }},
      {"a tie's newest moved away: gone here, synced in the other folder",
       [&](const std::string& f) {
         ASSERT_TRUE(delete_uids(store_, "acc-1", f, newest_of_d));
         seed("Iný", {row(9, 8, "D", true)});
       }},
      {"a later record of the sync puts rows in other threads, one of them without one before",
       [&](const std::string& f) {
         seed(f, {row(1, 1, "B", false), row(4, 4, "C", false), row(11, 10, "F", true)});
       }},
      {"another writer changes a row's thread, date and UID",
       [&](const std::string& f) {
         exec(
             "UPDATE messages SET thread_id = 'E', date = '2024-06-30T08:00:00Z', uid = 40 WHERE account_id = "
             "'acc-1' AND folder = '" +
             f + "' AND uid = 3");
       }},
      {"read by the user and unread by the server",
       [&](const std::string& f) {
         ASSERT_TRUE(set_seen_local(store_, "acc-1", f, 12, true));
         ASSERT_TRUE(update_flags(store_, "acc-1", f, unread_by_server));
       }},
      {"a new UIDVALIDITY, and the folder synced again",
       [&](const std::string& f) {
         ASSERT_TRUE(keep_uid_validity(store_, "acc-1", f, 2));
         seed(f, {row(1, 1, "C", true), row(2, 2, "C", false), row(3, 3, "A", true)});
       }},
  };
  int n = 0;
  for (const Change& c : changes)
    for (Fill before : {Fill::none, Fill::half, Fill::all})
      for (bool fill_after : {false, true}) {
        const std::string folder = "F" + std::to_string(n++);
        ASSERT_TRUE(keep_uid_validity(store_, "acc-1", folder, 1));
        const int64_t first = largest_rowid() + 1;
        seed(folder, kRows);
        const int64_t last = largest_rowid();
        if (before == Fill::half) fill_to(first + (last - first) / 2);
        if (before == Fill::all) fill_all();
        const char* stands[] = {"nothing filled", "half filled", "all filled"};
        std::string what = std::string(c.what) + ", " + stands[static_cast<int>(before)];
        if (before == Fill::half) {
          ASSERT_TRUE(upto() >= first && upto() < last) << what;
        }
        if (before == Fill::none) {
          ASSERT_LT(upto(), first) << what;
        }
        ASSERT_TRUE(noted()) << what;
        expect_as_defined(folder, what + ", before the change");
        c.apply(folder);
        if (fill_after) {
          fill_all();
          what += ", then filled";
        }
        expect_as_defined(folder, what);
        expect_as_defined("Iný", what + ", the other folder");
      }
}

// The rows a cache held above the entries' reach when it was opened are read once, so the
// pages seek them too; rows another connection writes, which the writer cannot note, send
// the pages back to reading every row not filled yet.
TEST_F(ThreadRowsTest, RowsHeldAtTheOpeningAndAnotherConnectionsCount) {
  // As many rows before the folder's as two batches of the filler take: whatever it fills after
  // the opening's read and before it is held again (a batch, if this thread stalls that long),
  // the folder's rows stay unfilled.
  std::vector<MessageSummary> before;
  for (uint32_t uid = 1; uid <= 50'000; ++uid) before.push_back(row(uid, 1 + uid % 28, "", true));
  seed("Predtým", before);
  seed("F", kRows);
  const int64_t last = largest_rowid();
  hold_.reset();
  store_ = Store();
  auto reopened = open_store(dir_ / "tarvion.sqlite");
  ASSERT_TRUE(reopened) << core_error_display(reopened.error());
  store_ = *reopened;
  hold_.emplace(store_.hold_filler());
  for (int i = 0; i < 500 && !noted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(noted());
  ASSERT_LT(upto(), last - static_cast<int64_t>(kRows.size()) + 1) << "the folder's rows were filled";
  expect_as_defined("F", "rows held at the opening");

  auto other = db::Connection::open((dir_ / "tarvion.sqlite").string());
  ASSERT_TRUE(other) << other.error().text;
  // The functions the file's own triggers call, as another program's connection has them.
  ASSERT_TRUE(register_bezdia(other->raw()) && register_search_fold(other->raw()));
  auto r = other->exec_batch(
      "INSERT INTO messages (account_id, folder, uid, date, thread_id, seen) VALUES "
      "('acc-1', 'F', 50, '2024-06-29T08:00:00Z', 'A', 0), ('acc-1', 'F', 51, '2024-06-28T08:00:00Z', 'B', 1)");
  ASSERT_TRUE(r) << core_error_display(r.error());
  EXPECT_FALSE(noted());
  expect_as_defined("F", "rows another connection wrote");
}

}  // namespace
}  // namespace tarvion
