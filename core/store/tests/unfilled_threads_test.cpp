// The writer's notes of the rows the thread entries lack: what a reader is given against the
// notes taken, and when it is told they may not cover its snapshot.
#include "store/unfilled_threads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace tarvion {
namespace {

using NotedRows = std::vector<int64_t>;

TEST(UnfilledThreadsTest, KeysOfOtherTextsDiffer) {
  const uint64_t k = unfilled_thread_key("acc-1", "INBOX", "<a@x>");
  EXPECT_EQ(k, unfilled_thread_key("acc-1", "INBOX", "<a@x>"));
  EXPECT_NE(k, unfilled_thread_key("acc-2", "INBOX", "<a@x>"));
  EXPECT_NE(k, unfilled_thread_key("acc-1", "Archív", "<a@x>"));
  EXPECT_NE(k, unfilled_thread_key("acc-1", "INBOX", "<b@x>"));
  // The texts' bounds are part of the key.
  EXPECT_NE(unfilled_thread_key("ab", "c", "t"), unfilled_thread_key("a", "bc", "t"));
  EXPECT_NE(unfilled_thread_key("a", "b", "ct"), unfilled_thread_key("a", "bc", "t"));
}

// When the notes may not cover a snapshot: before the rows held were read, a snapshot older
// than the last rows let go, one with rows above every rowid noted (another writer's).
TEST(UnfilledThreadsTest, ASnapshotTheNotesMayNotCoverIsToldSo) {
  UnfilledThreads notes;
  notes.noted(11, 7);
  notes.noted(12, std::nullopt);
  const uint64_t keys[] = {7};
  EXPECT_FALSE(notes.rows_of(keys, 10, 12)) << "the rows held not read yet";
  notes.loaded(4, 5, {{7, 5}, {7, 3}});  // the rows held before, read at the opening (one at its reach)
  ASSERT_TRUE(notes.rows_of(keys, 4, 12));
  EXPECT_EQ((*notes.rows_of(keys, 4, 12))[0], (NotedRows{5, 11}));
  EXPECT_EQ((*notes.rows_of(keys, 5, 12))[0], (NotedRows{11})) << "at or below the snapshot's reach: its entries";
  EXPECT_FALSE(notes.rows_of(keys, 4, 13)) << "a row no insert here noted";
  notes.filled(6);
  EXPECT_FALSE(notes.rows_of(keys, 5, 12)) << "a snapshot from before the fill's batch";
  ASSERT_TRUE(notes.rows_of(keys, 6, 12));
  EXPECT_EQ((*notes.rows_of(keys, 6, 12))[0], (NotedRows{11}));
  notes.noted(3, 7);  // a rowid below the reach again: the entries' triggers hold it
  EXPECT_EQ(notes.size(), 1u);
}

// Many notes under many keys, a row noted again under another key and under its own, let go
// in steps: each key's rows as the notes were taken, each once, sorted, however many came
// since the last read; and nothing kept once everything is filled.
TEST(UnfilledThreadsTest, EveryKeysRowsAsNoted) {
  UnfilledThreads notes;
  notes.loaded(0, 0);
  std::map<uint64_t, std::set<int64_t>> want;
  std::mt19937 random(7);
  int64_t rowid = 0;
  const auto note = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const uint64_t key = random() % 300;
      ++rowid;
      notes.noted(rowid, key);
      want[key].insert(rowid);
      if (i % 5 == 0) {  // the row given another thread, then its own again
        notes.noted(rowid, key + 1000);
        notes.noted(rowid, key);
        want[key + 1000].insert(rowid);
      }
    }
  };
  const auto check = [&](int64_t upto, const char* what) {
    std::vector<uint64_t> keys;
    for (const auto& [k, rows] : want) keys.push_back(k);
    keys.push_back(5000);  // none noted
    auto got = notes.rows_of(keys, upto, rowid);
    ASSERT_TRUE(got) << what;
    for (size_t i = 0; i < keys.size(); ++i) {
      NotedRows expected;
      for (int64_t r : want[keys[i]])
        if (r > upto) expected.push_back(r);
      EXPECT_EQ((*got)[i], expected) << what << ", key " << keys[i];
    }
  };
  note(100);
  check(0, "a few notes, none sorted");
  note(20'000);
  check(0, "many, sorted in");
  note(300);
  check(0, "a few more after the sorted ones");
  notes.filled(10'000);
  check(10'000, "the first half filled");
  note(5'000);
  check(10'000, "and more noted");
  notes.filled(rowid);
  check(rowid, "all filled");
  EXPECT_EQ(notes.size(), 0u);
}

// The rows held at the opening come in any order, while the writer notes rows before and after
// them: each key's rows are the held ones above the reach and the writer's, each once.
TEST(UnfilledThreadsTest, RowsHeldJoinTheWritersNotes) {
  UnfilledThreads notes;
  std::map<uint64_t, std::set<int64_t>> want;
  std::mt19937 random(11);
  const auto writer = [&](int64_t from, int n) {
    for (int64_t rowid = from; rowid < from + n; ++rowid) {
      const uint64_t key = random() % 50;
      notes.noted(rowid, key);
      want[key].insert(rowid);
    }
  };
  const auto held = [&](int64_t from, int64_t to, int64_t upto) {
    std::vector<UnfilledThreads::Note> rows;
    for (int64_t rowid = from; rowid <= to; ++rowid) {
      const uint64_t key = random() % 50;
      rows.push_back({key, rowid});
      if (rowid > upto) want[key].insert(rowid);
    }
    std::shuffle(rows.begin(), rows.end(), random);
    return rows;
  };
  const auto check = [&](int64_t upto, int64_t largest, const char* what) {
    std::vector<uint64_t> keys;
    for (uint64_t k = 0; k < 50; ++k) keys.push_back(k);
    auto got = notes.rows_of(keys, upto, largest);
    ASSERT_TRUE(got) << what;
    for (uint64_t k = 0; k < 50; ++k) {
      NotedRows expected;
      for (int64_t r : want[k])
        if (r > upto) expected.push_back(r);
      EXPECT_EQ((*got)[k], expected) << what << ", key " << k;
    }
  };
  writer(30'001, 500);  // written while the opening read the rows before them
  notes.loaded(100, 30'000, held(1, 30'000, 100));
  check(100, 30'500, "held and written");
  writer(30'501, 6'000);  // enough to be sorted in by the next reader
  check(100, 36'500, "more written");
  // Read again (a second opening's read of the same file): the sorted notes merge with them.
  notes.loaded(200, 36'500, held(30'001, 30'010, 200));
  check(200, 36'500, "read again");
}

}  // namespace
}  // namespace tarvion
