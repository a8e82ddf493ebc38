#include "store/store_messages.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "store/tests/cache_fixture.hpp"
#include "store/folder_state.hpp"
#include "store/store_bodies.hpp"
#include "store/thread_rows.hpp"

namespace tarvion {
namespace {

using testing::header;
using testing::uids_of;
using Uids = std::vector<uint32_t>;

class MessagesTest : public testing::CacheTest {
 protected:
  void seed(const std::string& account, const std::string& folder, const std::vector<MessageSummary>& rows) {
    auto r = upsert_headers(store_, account, folder, rows);
    ASSERT_TRUE(r) << r.error().text;
  }
  void seed_bodies(const std::string& folder, const Uids& uids) {
    for (uint32_t uid : uids) ASSERT_TRUE(body_put(store_, "acc-1", folder, uid, "<p>x</p>", "x", ""));
  }
  // The detail lines of EXPLAIN QUERY PLAN for a statement.
  std::vector<std::string> explain_plan(const std::string& sql) {
    std::vector<std::string> out;
    auto lk = store_.lock();
    auto st = lk->prepare("EXPLAIN QUERY PLAN " + sql);
    EXPECT_TRUE(st) << (st ? "" : st.error().text);
    if (!st) return out;
    while (true) {
      auto more = st->step();
      if (!more || !*more) break;
      out.push_back(st->text(3));
    }
    return out;
  }
  Uids cached(const std::string& folder, const std::string& table = "messages") {
    Uids out;
    for (const auto& s : column("SELECT uid FROM " + table + " WHERE account_id='acc-1' AND folder='" + folder +
                                "' ORDER BY uid")) {
      out.push_back(static_cast<uint32_t>(std::stoul(s)));
    }
    return out;
  }
};

// The header writes commit without waiting for the disk; every other write of the store
// still waits, so the connection's setting is back once they are done.
TEST_F(MessagesTest, HeaderWritesLeaveTheFullSyncOfOtherWrites) {
  auto level = [&] {
    auto lk = store_.lock();
    auto st = lk->prepare("PRAGMA synchronous");
    EXPECT_TRUE(st && st->step());
    return st ? st->int64(0) : -1;
  };
  const int64_t before = level();
  ASSERT_EQ(before, 2);  // FULL
  seed("acc-1", "INBOX", {header(1, "2024-01-01"), header(2, "2024-01-02")});
  ASSERT_TRUE(keep_uid_validity(store_, "acc-1", "INBOX", 7));
  EXPECT_EQ(level(), before);
  ASSERT_TRUE(keep_highest_modseq(store_, "acc-1", "INBOX", 12));
  EXPECT_EQ(level(), before);
  EXPECT_EQ(cached("INBOX"), (Uids{1, 2}));
}

TEST_F(MessagesTest, UpsertKeepsFirstStoredHeaderAndTakesNewFlagsAndIds) {
  auto first = header(7, "2024-05-01T10:00:00+00:00", "Pôvodný");
  first.message_id = "<a@x>";
  first.thread_id = "t-old";
  first.has_attachments = true;
  seed("acc-1", "INBOX", {first});

  auto again = header(7, "2025-01-01T00:00:00+00:00", "Nový predmet");
  again.seen = true;
  again.flagged = true;
  again.message_id = "";
  again.thread_id = "t-new";
  again.has_attachments = false;
  again.account_id = "ignored";  // the arguments name the account and folder
  again.folder = "ignored";
  seed("acc-1", "INBOX", {again});

  auto rows = folder_messages(store_, "acc-1", "INBOX", 10);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  auto expected = first;
  expected.account_id = "acc-1";
  expected.folder = "INBOX";
  expected.seen = true;
  expected.flagged = true;
  expected.thread_id = "t-new";
  EXPECT_EQ((*rows)[0], expected);
}

// The rows of a batch are written in the batch's order (their rowids follow it, and rows of
// equal date are listed by it); a uid given twice ends with the later flags; nothing of the
// batch stays behind on the side (the writer's standing notes of its rows aside).
TEST_F(MessagesTest, BatchIsWrittenInItsOrder) {
  auto repeated = header(5, "2024-01-01");
  repeated.flagged = true;
  seed("acc-1", "INBOX",
       {header(9, "2024-01-01"), header(5, "2024-01-01"), header(7, "2024-01-01"), header(2, "2024-01-03"),
        repeated});
  EXPECT_EQ(column("SELECT uid FROM messages ORDER BY rowid"), (std::vector<std::string>{"9", "5", "7", "2"}));
  EXPECT_EQ(column("SELECT flagged FROM messages WHERE uid=5"), std::vector<std::string>{"1"});
  EXPECT_EQ(column("SELECT count(*) FROM temp.sqlite_schema WHERE name NOT LIKE 'thread_rows_noted_%'"),
            std::vector<std::string>{"0"});
  seed("acc-1", "INBOX", {header(3, "2024-01-01"), header(9, "2024-01-01")});
  EXPECT_EQ(column("SELECT uid FROM messages ORDER BY rowid"), (std::vector<std::string>{"9", "5", "7", "2", "3"}));
}

TEST_F(MessagesTest, FailingRecordLeavesNoneOfTheBatch) {
  exec("CREATE TRIGGER refuse BEFORE INSERT ON messages WHEN NEW.uid = 3 BEGIN SELECT RAISE(ABORT, 'odmietnuté'); "
       "END");
  auto r = upsert_headers(store_, "acc-1", "INBOX",
                          std::vector{header(1, "2024-01-01"), header(2, "2024-01-02"), header(3, "2024-01-03"),
                                      header(4, "2024-01-04")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, CoreErrorKind::Db);
  EXPECT_EQ(r.error().text, "odmietnuté");
  EXPECT_EQ(cached("INBOX"), Uids{});
  // The connection is usable afterwards and not left inside a transaction.
  seed("acc-1", "INBOX", {header(1, "2024-01-01")});
  EXPECT_EQ(cached("INBOX"), Uids{1});
}

TEST_F(MessagesTest, ReconcileRemovesWhatTheServerNoLongerLists) {
  struct Case {
    Uids server;
    bool complete;
    Uids left;
  };
  const Case cases[] = {
      {{5, 9, 12}, false, {3, 5, 9, 12}},  // 3 lies below what the sync looked at
      {{5, 9, 12}, true, {5, 9, 12}},
      {{}, false, {}},
      {{}, true, {}},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM messages; DELETE FROM bodies;");
    std::vector<MessageSummary> rows;
    for (uint32_t uid : {3, 5, 7, 9, 12, 15}) rows.push_back(header(uid, "2024-01-01"));
    seed("acc-1", "INBOX", rows);
    seed("acc-1", "Archív", {header(7, "2024-01-01")});
    seed_bodies("INBOX", {3, 5, 7, 9, 12, 15});
    seed_bodies("Archív", {7});

    auto r = reconcile_folder(store_, "acc-1", "INBOX", c.server, c.complete);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(cached("INBOX"), c.left) << c.server.size() << " " << c.complete;
    EXPECT_EQ(cached("INBOX", "bodies"), c.left);
    EXPECT_EQ(cached("Archív"), Uids{7});
    EXPECT_EQ(cached("Archív", "bodies"), Uids{7});
  }
}

TEST_F(MessagesTest, DeleteUidsAndFolderTakeBodiesAlong) {
  seed("acc-1", "INBOX", {header(1, "a"), header(2, "b"), header(3, "c")});
  seed("acc-1", "Koš", {header(1, "a")});
  seed_bodies("INBOX", {1, 2, 3});
  seed_bodies("Koš", {1});

  ASSERT_TRUE(delete_uids(store_, "acc-1", "INBOX", Uids{}));
  EXPECT_EQ(cached("INBOX"), (Uids{1, 2, 3}));
  ASSERT_TRUE(delete_uids(store_, "acc-1", "INBOX", Uids{1, 3}));
  EXPECT_EQ(cached("INBOX"), Uids{2});
  EXPECT_EQ(cached("INBOX", "bodies"), Uids{2});

  ASSERT_TRUE(delete_folder_local(store_, "acc-1", "Koš"));
  EXPECT_EQ(cached("Koš"), Uids{});
  EXPECT_EQ(cached("Koš", "bodies"), Uids{});
  EXPECT_EQ(cached("INBOX"), Uids{2});
}

// A selection of more rows than a batch takes, then a folder of them, leave in full, their
// bodies with them (the last written after the others); another folder of the account stays.
TEST_F(MessagesTest, ALargeFolderLeavesInBatches) {
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= 12'000; ++uid) rows.push_back(header(uid, "s"));
  seed("acc-1", "Archív", rows);
  seed("acc-1", "INBOX", {header(1, "a")});
  seed("acc-1", "Archív", {header(12'001, "after the others")});
  seed_bodies("Archív", {1, 6'000, 12'001});
  seed_bodies("INBOX", {1});

  // A selection of more UIDs than a batch takes, moved away: those rows go, the rest stay.
  Uids odd;
  for (uint32_t uid = 1; uid <= 12'000; uid += 2) odd.push_back(uid);
  ASSERT_TRUE(delete_uids(store_, "acc-1", "Archív", odd));
  EXPECT_EQ(cached("Archív").size(), 6'001u);
  EXPECT_EQ(cached("Archív", "bodies"), (Uids{6'000, 12'001}));

  ASSERT_TRUE(delete_folder_local(store_, "acc-1", "Archív"));
  EXPECT_EQ(cached("Archív"), Uids{});
  EXPECT_EQ(cached("Archív", "bodies"), Uids{});
  EXPECT_EQ(cached("INBOX"), Uids{1});
  EXPECT_EQ(cached("INBOX", "bodies"), Uids{1});
  EXPECT_EQ(*folder_message_count(store_, "acc-1", "Archív"), 0u);
}

// Mail another client deleted, more rows than a batch takes, leaves in full; what the server
// still lists and what lies below the window stay.
TEST_F(MessagesTest, RowsTheServerNoLongerListsLeaveInBatches) {
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= 12'000; ++uid) rows.push_back(header(uid, "s"));
  seed("acc-1", "INBOX", rows);
  seed_bodies("INBOX", {2, 11'999, 12'000});
  std::vector<uint32_t> listed;
  for (uint32_t uid = 2; uid <= 12'000; uid += 2) listed.push_back(uid);
  ASSERT_TRUE(drop_unlisted(store_, "acc-1", "INBOX", listed, 100));
  const Uids left = cached("INBOX");
  ASSERT_EQ(left.size(), 99u + listed.size() - 49u);  // below 100 all stay, above only the listed ones
  for (uint32_t uid : left) EXPECT_TRUE(uid < 100 || uid % 2 == 0) << uid;
  EXPECT_EQ(cached("INBOX", "bodies"), (Uids{2, 12'000}));
}

TEST_F(MessagesTest, FlagTextChoosesTheColumn) {
  seed("acc-1", "INBOX", {header(1, "a"), header(2, "b"), header(3, "c")});
  ASSERT_TRUE(set_flag_for_uids(store_, "acc-1", "INBOX", Uids{}, "flagged", true));
  ASSERT_TRUE(set_flag_for_uids(store_, "acc-1", "INBOX", Uids{1, 2}, "flagged", true));
  ASSERT_TRUE(set_flag_for_uids(store_, "acc-1", "INBOX", Uids{2, 3}, "Flagged", true));  // not exact: seen
  ASSERT_TRUE(set_flag_for_uids(store_, "acc-1", "INBOX", Uids{1, 99}, "seen", true));
  ASSERT_TRUE(set_flag_for_uids(store_, "acc-1", "INBOX", Uids{3}, "seen", false));
  EXPECT_EQ(column("SELECT uid || ':' || seen || flagged FROM messages ORDER BY uid"),
            (std::vector<std::string>{"1:11", "2:11", "3:00"}));

  ASSERT_TRUE(set_seen_local(store_, "acc-1", "INBOX", 3, true));
  ASSERT_TRUE(set_seen_local(store_, "acc-1", "INBOX", 404, true));  // a missing row is no error
  EXPECT_EQ(column("SELECT seen FROM messages WHERE uid=3"), std::vector<std::string>{"1"});
}

TEST_F(MessagesTest, FolderListIsNewestFirstWithEmptyDatesLast) {
  seed("acc-1", "INBOX",
       {header(1, ""), header(2, "2024-03-01T08:00:00+00:00"), header(3, "2024-03-01T08:00:00+00:00"),
        header(4, "2023-12-31T23:59:59+00:00"), header(5, "2024-04-01T00:00:00+00:00")});
  seed("acc-2", "INBOX", {header(6, "2030-01-01T00:00:00+00:00")});

  auto rows = folder_messages(store_, "acc-1", "INBOX", 100);
  ASSERT_TRUE(rows);
  EXPECT_EQ(uids_of(*rows), (Uids{5, 3, 2, 4, 1}));
  for (const auto& m : *rows) EXPECT_EQ(m.account_id + "/" + m.folder, "acc-1/INBOX");

  EXPECT_EQ(uids_of(*folder_messages(store_, "acc-1", "INBOX", 2)), (Uids{5, 3}));
  EXPECT_EQ(uids_of(*folder_messages(store_, "acc-1", "INBOX", 0)), Uids{});
  EXPECT_EQ(uids_of(*folder_messages(store_, "nikto", "INBOX", 10)), Uids{});
}

// Walking the folder page by page from each page's last row gives the whole list once, in
// its order, whatever the page size: ties on the date (empty dates among them) continue by
// UID across a page end, and the other account's rows never come.
TEST_F(MessagesTest, PagesAfterACursorWalkTheWholeListOnce) {
  seed("acc-1", "INBOX",
       {header(1, ""), header(7, ""), header(2, "2024-03-01T08:00:00+00:00"), header(3, "2024-03-01T08:00:00+00:00"),
        header(8, "2024-03-01T08:00:00+00:00"), header(4, "2023-12-31T23:59:59+00:00"),
        header(5, "2024-04-01T00:00:00+00:00")});
  seed("acc-2", "INBOX", {header(6, "2024-03-01T08:00:00+00:00")});
  const Uids whole = uids_of(*folder_messages(store_, "acc-1", "INBOX", 100));
  ASSERT_EQ(whole, (Uids{5, 8, 3, 2, 4, 7, 1}));
  for (uint32_t size : {1u, 2u, 3u, 7u}) {
    Uids walked;
    std::optional<ListCursor> after;
    for (int pages = 0; pages < 10; ++pages) {
      auto page = folder_messages(store_, "acc-1", "INBOX", size, after);
      ASSERT_TRUE(page) << page.error().text;
      for (const auto& m : *page) walked.push_back(m.uid);
      if (page->size() < size) break;
      after = ListCursor{page->back().date, page->back().uid};
    }
    EXPECT_EQ(walked, whole) << size;
  }
  // Below the oldest row, nothing; a cursor of a row the cache no longer holds still
  // places the page by its date and UID.
  EXPECT_EQ(uids_of(*folder_messages(store_, "acc-1", "INBOX", 5, ListCursor{"", 1})), Uids{});
  EXPECT_EQ(uids_of(*folder_messages(store_, "acc-1", "INBOX", 5, ListCursor{"2024-03-01T08:00:00+00:00", 4})),
            (Uids{3, 2, 4, 7, 1}));
}

// The page above a row (what a list holding only rows near the screen asks for above its
// first one) and the folder's oldest page: the rows just newer than the row, or the oldest
// ones, still newest first; ties on the date broken by UID as the list breaks them, a row
// the cache no longer holds still placing the page, rows of other folders and accounts never
// in. The folder's count is what a walk up from its oldest end yields.
TEST_F(MessagesTest, PagesAboveARowAndTheOldestPage) {
  const std::string tie = "2024-03-01T08:00:00+00:00";
  seed("acc-1", "INBOX",
       {header(1, ""), header(7, ""), header(2, tie), header(3, tie), header(8, tie),
        header(4, "2023-12-31T23:59:59+00:00"), header(5, "2024-04-01T00:00:00+00:00")});
  seed("acc-2", "INBOX", {header(6, tie), header(9, "1999-01-01T00:00:00+00:00")});
  seed("acc-1", "Archív", {header(10, "2025-01-01T00:00:00+00:00"), header(11, "")});
  const Uids whole = uids_of(*folder_messages(store_, "acc-1", "INBOX", 100));
  ASSERT_EQ(whole, (Uids{5, 8, 3, 2, 4, 7, 1}));
  struct Case {
    const char* what;
    std::string account, folder;
    uint32_t limit;
    std::optional<ListCursor> before;  // none: the oldest page
    Uids page;
  };
  const Case cases[] = {
      {"the oldest page", "acc-1", "INBOX", 3, std::nullopt, {4, 7, 1}},
      {"the oldest page of a folder smaller than it", "acc-1", "INBOX", 100, std::nullopt, whole},
      {"the oldest row alone", "acc-1", "INBOX", 1, std::nullopt, {1}},
      {"above a tie's lowest UID", "acc-1", "INBOX", 2, ListCursor{tie, 2}, {8, 3}},
      {"above a tie's middle UID", "acc-1", "INBOX", 5, ListCursor{tie, 3}, {5, 8}},
      {"above an empty date", "acc-1", "INBOX", 3, ListCursor{"", 1}, {2, 4, 7}},
      {"above the newest row", "acc-1", "INBOX", 5, ListCursor{"2024-04-01T00:00:00+00:00", 5}, {}},
      {"above a row gone, within a tie", "acc-1", "INBOX", 5, ListCursor{tie, 6}, {5, 8}},
      {"above a row gone, between dates", "acc-1", "INBOX", 2, ListCursor{"2024-01-15T00:00:00+00:00", 12}, {3, 2}},
      {"above a row gone, below the oldest", "acc-1", "INBOX", 9, ListCursor{"", 0}, whole},
      {"no rows above a limit of none", "acc-1", "INBOX", 0, ListCursor{tie, 2}, {}},
      {"the oldest page of another folder", "acc-1", "Archív", 5, std::nullopt, {10, 11}},
      {"the oldest page of another account", "acc-2", "INBOX", 5, std::nullopt, {6, 9}},
      {"an empty folder's oldest page", "acc-1", "Koncepty", 5, std::nullopt, {}},
      {"above a row of an empty folder", "acc-1", "Koncepty", 5, ListCursor{tie, 2}, {}},
  };
  for (const Case& c : cases) {
    auto page = folder_page(store_, c.account, c.folder, c.limit, {Towards::newer, c.before});
    ASSERT_TRUE(page) << c.what << ": " << page.error().text;
    EXPECT_EQ(uids_of(*page), c.page) << c.what;
    for (const auto& m : *page) EXPECT_EQ(m.account_id + "/" + m.folder, c.account + "/" + c.folder) << c.what;
  }
  // Up from the oldest end, each page above the first row of the one before: the whole
  // list once, in its order, whatever the page size; as many rows as the count says.
  for (uint32_t size : {1u, 2u, 3u, 7u}) {
    Uids walked;
    std::optional<ListCursor> before;
    for (int pages = 0; pages < 10; ++pages) {
      auto page = folder_page(store_, "acc-1", "INBOX", size, {Towards::newer, before});
      ASSERT_TRUE(page) << page.error().text;
      const Uids rows = uids_of(*page);
      walked.insert(walked.begin(), rows.begin(), rows.end());
      if (page->size() < size) break;
      before = ListCursor{page->front().date, page->front().uid};
    }
    EXPECT_EQ(walked, whole) << size;
  }
  struct Count {
    const char* account;
    const char* folder;
    uint64_t rows;
  };
  for (const Count& c : {Count{"acc-1", "INBOX", whole.size()}, Count{"acc-1", "Archív", 2}, Count{"acc-2", "INBOX", 2},
                         Count{"acc-1", "Koncepty", 0}, Count{"nikto", "INBOX", 0}}) {
    auto count = folder_message_count(store_, c.account, c.folder);
    ASSERT_TRUE(count) << count.error().text;
    EXPECT_EQ(*count, c.rows) << c.account << "/" << c.folder;
  }
}

// Each row of a page tells its thread's facts in the folder, the same whichever page and
// whichever side of a cursor it is read on: the newest row of a thread (ties by UID, as the
// list orders them) with the thread's size and whether any of it is unread, the others not
// newest. Rows of the thread in another folder or account do not count; a row without a
// thread id is a thread alone; a row moved away leaves its thread's facts to the rows left.
TEST_F(MessagesTest, PageRowsTellTheirThreadInTheFolder) {
  const auto at = [](uint32_t d) {
    return "2024-06-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "T08:00:00+00:00";
  };
  const auto row = [&](uint32_t uid, uint32_t d, const char* thread, bool seen) {
    MessageSummary m = header(uid, at(d));
    m.thread_id = thread;
    m.seen = seen;
    return m;
  };
  seed("acc-1", "INBOX",
       {row(1, 1, "A", true), row(2, 2, "B", true), row(3, 3, "A", false), row(4, 4, "", false), row(5, 5, "C", true),
        row(6, 6, "A", true), row(7, 7, "C", true), row(8, 8, "D", true), row(9, 8, "D", true), row(10, 9, "", true)});
  seed("acc-1", "Archív", {row(20, 10, "A", false), row(21, 1, "C", false)});
  seed("acc-2", "INBOX", {row(6, 10, "A", false)});
  using Facts = std::vector<std::pair<uint32_t, ThreadFacts>>;
  const auto walk = [&](const std::string& folder, uint32_t size, Towards towards) {
    Facts out;
    std::optional<ListCursor> from;
    for (int pages = 0; pages < 20; ++pages) {
      auto page = folder_page_threads(store_, "acc-1", folder, size, {towards, from});
      EXPECT_TRUE(page) << page.error().text;
      if (!page) break;
      Facts got;
      Uids uids;
      for (const auto& r : *page) {
        got.emplace_back(r.m.uid, r.thread);
        uids.push_back(r.m.uid);
      }
      // The rows the page without the facts has.
      EXPECT_EQ(uids_of(*folder_page(store_, "acc-1", folder, size, {towards, from})), uids);
      out.insert(towards == Towards::older ? out.end() : out.begin(), got.begin(), got.end());
      if (page->size() < size) break;
      const auto& edge = towards == Towards::older ? page->back().m : page->front().m;
      from = ListCursor{edge.date, edge.uid};
    }
    return out;
  };
  const ThreadFacts below{false, 0, false};
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string folder;
    Facts facts;
  };
  const Case cases[] = {
      {"threads spread over the folder, a tie, rows without a thread id",
       [] {},
       "INBOX",
       {{10, {true, 1, false}},
        {9, {true, 2, false}},
        {8, below},
        {7, {true, 2, false}},
        {6, {true, 3, true}},
        {5, below},
        {4, {true, 1, true}},
        {3, below},
        {2, {true, 1, false}},
        {1, below}}},
      {"the other folder's rows of the same threads", [] {}, "Archív", {{20, {true, 1, true}}, {21, {true, 1, true}}}},
      {"a thread's newest moved away: the next is its newest",
       [&] {
         ASSERT_TRUE(delete_uids(store_, "acc-1", "INBOX", Uids{6}));
         seed("acc-1", "Archív", {row(6, 6, "A", true)});
       },
       "INBOX",
       {{10, {true, 1, false}},
        {9, {true, 2, false}},
        {8, below},
        {7, {true, 2, false}},
        {5, below},
        {4, {true, 1, true}},
        {3, {true, 2, true}},
        {2, {true, 1, false}},
        {1, below}}},
      {"and counts where it went, below the thread's newest there",
       [] {},
       "Archív",
       {{20, {true, 2, true}}, {6, below}, {21, {true, 1, true}}}},
      {"the unread row read, a tie's newest gone",
       [&] {
         ASSERT_TRUE(set_seen_local(store_, "acc-1", "INBOX", 3, true));
         ASSERT_TRUE(delete_uids(store_, "acc-1", "INBOX", Uids{9}));
       },
       "INBOX",
       {{10, {true, 1, false}},
        {8, {true, 1, false}},
        {7, {true, 2, false}},
        {5, below},
        {4, {true, 1, true}},
        {3, {true, 2, false}},
        {2, {true, 1, false}},
        {1, below}}},
  };
  for (const Case& c : cases) {
    c.change();
    for (uint32_t size : {1u, 2u, 3u, 50u})
      for (Towards towards : {Towards::older, Towards::newer}) {
        const Facts got = walk(c.folder, size, towards);
        ASSERT_EQ(got.size(), c.facts.size()) << c.what << ", pages of " << size;
        for (size_t i = 0; i < got.size(); ++i) {
          EXPECT_EQ(got[i].first, c.facts[i].first) << c.what << ", pages of " << size << ", row " << i;
          EXPECT_EQ(got[i].second, c.facts[i].second)
              << c.what << ", pages of " << size << (towards == Towards::older ? " down" : " up") << ", uid "
              << got[i].first;
        }
      }
  }
}

// The thread facts are seeks and ranges of the thread entries, and the rows not filled yet a
// range of rowids or the noted rowids one by one: no scan of the folder, no sort beyond the
// members' own order.
TEST_F(MessagesTest, ThreadFactsAreReadFromTheThreadEntries) {
  const std::vector<std::string> statements = thread_rows_statements();
  ASSERT_EQ(statements.size(), 7u);
  struct Case {
    const char* what;
    std::vector<const char*> plan;  // each line somewhere in the plan
    bool sorts;
  };
  const Case cases[] = {
      {"the rows not filled yet", {"SEARCH messages USING INTEGER PRIMARY KEY (rowid>?)"}, false},
      {"a thread's newest entry",
       {"SEARCH message_threads USING PRIMARY KEY (account_id=? AND folder=? AND thread_id=?)"},
       false},
      {"its count", {"SEARCH message_threads USING PRIMARY KEY (account_id=? AND folder=? AND thread_id=?)"}, false},
      {"an unread row of it",
       {"SEARCH t USING PRIMARY KEY (account_id=? AND folder=? AND thread_id=?)",
        "SEARCH m USING INDEX sqlite_autoindex_messages_1 (account_id=? AND folder=? AND uid=?)"},
       false},
      {"its rows",
       {"SEARCH message_threads USING PRIMARY KEY (account_id=? AND folder=? AND thread_id=?)",
        "SEARCH messages USING INDEX sqlite_autoindex_messages_1 (account_id=? AND folder=? AND uid=?)",
        "SEARCH messages USING INTEGER PRIMARY KEY (rowid>?)"},
       true},
      {"a noted row", {"SEARCH messages USING INTEGER PRIMARY KEY (rowid=?)"}, false},
      {"its rows with the noted ones",
       {"SEARCH message_threads USING PRIMARY KEY (account_id=? AND folder=? AND thread_id=?)",
        "SEARCH messages USING INTEGER PRIMARY KEY (rowid=?)"},
       true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string plan;
    for (const auto& line : explain_plan(statements[i])) plan += line + "\n";
    for (const char* line : cases[i].plan) {
      EXPECT_NE(plan.find(line), std::string::npos) << cases[i].what << "\n" << plan;
    }
    // No table or index walked whole: only the constant row, the one row of the fill state
    // and the thread's own rows, gathered before they are sorted.
    const std::set<std::string> small = {"SCAN CONSTANT ROW", "SCAN message_threads_filled", "SCAN members"};
    for (const auto& line : explain_plan(statements[i]))
      if (line.starts_with("SCAN") && !small.contains(line))
        ADD_FAILURE() << cases[i].what << ": " << line << "\n" << plan;
    EXPECT_EQ(plan.find("idx_messages_folder_newest"), std::string::npos) << cases[i].what << "\n" << plan;
    if (!cases[i].sorts) {
      EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << cases[i].what << "\n" << plan;
    }
  }
}

// The facts stay exact through each way the store changes a folder's rows: flags from the
// server and from the user, a move (gone here, synced there), a sync that no longer lists a
// thread's newest row, a later record that puts a row in another thread, and the folder
// emptied. Each change builds on the one before.
TEST_F(MessagesTest, ThreadFactsFollowEveryWriteOfTheRows) {
  const auto row = [](uint32_t uid, const char* thread, bool seen) {
    MessageSummary m = header(uid, "2024-06-0" + std::to_string(uid) + "T08:00:00+00:00");
    m.thread_id = thread;
    m.seen = seen;
    return m;
  };
  seed("acc-1", "INBOX",
       {row(1, "A", true), row(2, "B", true), row(3, "A", true), row(4, "A", true), row(5, "B", false)});
  using Facts = std::vector<std::pair<uint32_t, ThreadFacts>>;
  const auto facts = [&](const char* folder) {
    Facts out;
    auto page = folder_page_threads(store_, "acc-1", folder, 50, {});
    EXPECT_TRUE(page) << page.error().text;
    if (page)
      for (const auto& r : *page) out.emplace_back(r.m.uid, r.thread);
    return out;
  };
  const ThreadFacts below{false, 0, false};
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* folder;
    Facts facts;
  };
  const CachedFlags unread_old[] = {{1, false, false}};
  const Uids read_old{1}, newest_of_a{4}, listed{1, 2, 3};
  const Case cases[] = {
      {"as written", [] {}, "INBOX", {{5, {true, 2, true}}, {4, {true, 3, false}}, {3, below}, {2, below}, {1, below}}},
      {"an old member unread by the server's flags",
       [&] { ASSERT_TRUE(update_flags(store_, "acc-1", "INBOX", unread_old)); },
       "INBOX",
       {{5, {true, 2, true}}, {4, {true, 3, true}}, {3, below}, {2, below}, {1, below}}},
      {"and read again by the user",
       [&] { ASSERT_TRUE(set_flag_for_uids(store_, "acc-1", "INBOX", read_old, "seen", true)); },
       "INBOX",
       {{5, {true, 2, true}}, {4, {true, 3, false}}, {3, below}, {2, below}, {1, below}}},
      {"the thread's newest moved away: gone here",
       [&] {
         ASSERT_TRUE(delete_uids(store_, "acc-1", "INBOX", newest_of_a));
         seed("acc-1", "Archív", {row(4, "A", true)});
       },
       "INBOX",
       {{5, {true, 2, true}}, {3, {true, 2, false}}, {2, below}, {1, below}}},
      {"and synced where it went", [] {}, "Archív", {{4, {true, 1, false}}}},
      {"a sync that no longer lists a thread's newest row",
       [&] { ASSERT_TRUE(reconcile_folder(store_, "acc-1", "INBOX", listed, true)); },
       "INBOX",
       {{3, {true, 2, false}}, {2, {true, 1, false}}, {1, below}}},
      {"a later record that puts a row in the other thread",
       [&] { seed("acc-1", "INBOX", {row(1, "B", false)}); },
       "INBOX",
       {{3, {true, 1, false}}, {2, {true, 2, true}}, {1, below}}},
      {"the folder emptied", [&] { ASSERT_TRUE(delete_folder_local(store_, "acc-1", "INBOX")); }, "INBOX", {}},
      {"which leaves the other folder's rows", [] {}, "Archív", {{4, {true, 1, false}}}},
  };
  for (const Case& c : cases) {
    c.change();
    const Facts got = facts(c.folder);
    ASSERT_EQ(got.size(), c.facts.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.facts[i].first) << c.what << ", row " << i;
      EXPECT_EQ(got[i].second, c.facts[i].second) << c.what << ", uid " << got[i].first;
    }
  }
}

// The count a list sizes its rows by is kept as rows come, change, go and move, whichever
// way they are written (with the index's triggers or, left to the filler, without them),
// and a file from before it is counted when it is opened.
TEST_F(MessagesTest, FolderCountsStayExactAsRowsComeGoAndMove) {
  const std::pair<const char*, const char*> folders[] = {
      {"acc-1", "INBOX"}, {"acc-1", "Archív"}, {"acc-2", "INBOX"}, {"acc-2", "Archív"}};
  const auto expect_exact = [&](const std::string& after) {
    for (auto [account, folder] : folders) {
      auto count = folder_message_count(store_, account, folder);
      ASSERT_TRUE(count) << after << ": " << count.error().text;
      EXPECT_EQ(std::to_string(*count), column(std::string("SELECT count(*) FROM messages WHERE account_id='") +
                                               account + "' AND folder='" + folder + "'")[0])
          << after << ", " << account << "/" << folder;
    }
  };
  const auto left_to_filler = [&](int64_t rows) {
    auto lk = store_.lock();
    auto left = header_inserts_left_to_filler(lk.conn(), rows);
    return left && *left;
  };
  const auto day = [](uint32_t d) { return "2024-05-" + std::string(d < 10 ? "0" : "") + std::to_string(d); };
  const auto batch = [&](uint32_t from, uint32_t to) {
    std::vector<MessageSummary> rows;
    for (uint32_t uid = from; uid <= to; ++uid) rows.push_back(header(uid, day(uid % 28 + 1)));
    return rows;
  };
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"a first batch, left to the filler",
       [&] {
         ASSERT_TRUE(left_to_filler(6));
         seed("acc-1", "INBOX", batch(1, 6));
       }},
      {"the same rows again with other flags",
       [&] {
         auto rows = batch(1, 6);
         for (auto& m : rows) m.seen = m.flagged = true;
         seed("acc-1", "INBOX", rows);
       }},
      {"new rows among known ones, a UID twice",
       [&] {
         seed("acc-1", "INBOX", {header(4, day(4)), header(9, day(9)), header(9, day(9)), header(2, day(2))});
       }},
      {"another account's folder of the same name", [&] { seed("acc-2", "INBOX", batch(1, 3)); }},
      {"new rows on rowids the index covered, written with triggers",
       [&] {
         testing::fill_search_index(store_);
         ASSERT_TRUE(delete_uids(store_, "acc-2", "INBOX", Uids{3}));
         ASSERT_FALSE(left_to_filler(2));
         seed("acc-2", "INBOX", {header(3, day(3)), header(4, day(4))});
       }},
      {"rows deleted by UID, one the cache does not hold",
       [&] {
         ASSERT_TRUE(delete_uids(store_, "acc-1", "INBOX", Uids{2, 5, 404}));
       }},
      {"a move: gone from one folder, written into another",
       [&] {
         ASSERT_TRUE(delete_uids(store_, "acc-1", "INBOX", Uids{6}));
         seed("acc-1", "Archív", {header(60, day(6))});
       }},
      {"rows moved by a statement",
       [&] {
         exec("UPDATE messages SET folder='Archív' WHERE account_id='acc-1' AND folder='INBOX' AND uid IN (1,3)");
       }},
      {"a row moved to another account",
       [&] { exec("UPDATE messages SET account_id='acc-2' WHERE account_id='acc-1' AND uid=60"); }},
      {"a batch that fails leaves the count",
       [&] {
         exec(
             "CREATE TRIGGER refuse BEFORE INSERT ON messages WHEN NEW.uid = 13 BEGIN SELECT RAISE(ABORT, 'nie'); "
             "END");
         EXPECT_FALSE(upsert_headers(store_, "acc-2", "Archív", batch(11, 14)));
         exec("DROP TRIGGER refuse");
       }},
      {"the server no longer lists some",
       [&] { ASSERT_TRUE(reconcile_folder(store_, "acc-1", "INBOX", Uids{9}, true)); }},
      {"a folder dropped", [&] { ASSERT_TRUE(delete_folder_local(store_, "acc-1", "Archív")); }},
      {"an account's rows removed, as its removal does",
       [&] { exec("DELETE FROM messages WHERE account_id='acc-2'"); }},
      {"the folders filled again",
       [&] {
         seed("acc-1", "Archív", batch(20, 40));
         seed("acc-1", "INBOX", batch(1, 8));
       }},
  };
  for (const Step& step : steps) {
    step.run();
    expect_exact(step.what);
  }
  // A file written before the counts were kept: counted as it opens.
  exec(
      "DROP TRIGGER folder_counts_ai; DROP TRIGGER folder_counts_ad; DROP TRIGGER folder_counts_au; "
      "DROP TABLE folder_counts");
  exec(
      "INSERT INTO messages (account_id, folder, uid, date) VALUES ('acc-1', 'INBOX', 50, '2024-06-01'), "
      "('acc-1', 'INBOX', 51, '2024-06-02'), ('acc-2', 'Archív', 52, '2024-06-03')");
  store_.close();
  auto reopened = open_store(dir_ / "tarvion.sqlite");
  ASSERT_TRUE(reopened) << core_error_display(reopened.error());
  store_ = *reopened;
  expect_exact("opened again");
  EXPECT_EQ(*folder_message_count(store_, "acc-1", "INBOX"), 11u);
  EXPECT_EQ(*folder_message_count(store_, "acc-2", "Archív"), 1u);
}

// The folder changes between two pages (mail arrives at the top, a shown row or one not yet
// shown goes, an older message lands below the list's end): the next page goes on from the
// last row shown, so the walk repeats no message and skips none still there.
TEST_F(MessagesTest, APageAfterTheFolderChangedNeitherRepeatsNorSkips) {
  const auto day = [](uint32_t d) {
    return "2024-05-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "T09:00:00+00:00";
  };
  struct Case {
    const char* change;
    std::vector<MessageSummary> arrives;
    Uids goes;
    Uids walked;
  };
  const Case cases[] = {
      {"new mail at the top", {header(20, day(28)), header(21, day(29))}, {}, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"a shown row goes", {}, {8}, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"the next row goes", {}, {6}, {9, 8, 7, 5, 4, 3, 2, 1}},
      {"older mail below the end", {header(30, day(1))}, {}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 30}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(delete_folder_local(store_, "acc-1", "INBOX"));
    std::vector<MessageSummary> folder;
    for (uint32_t uid = 1; uid <= 9; ++uid) folder.push_back(header(uid, day(10 + uid)));
    seed("acc-1", "INBOX", folder);
    Uids walked = uids_of(*folder_messages(store_, "acc-1", "INBOX", 3));
    ASSERT_EQ(walked, (Uids{9, 8, 7}));
    seed("acc-1", "INBOX", c.arrives);
    ASSERT_TRUE(delete_uids(store_, "acc-1", "INBOX", c.goes));
    std::optional<ListCursor> after = ListCursor{day(17), 7};
    for (int pages = 0; pages < 10; ++pages) {
      auto page = folder_messages(store_, "acc-1", "INBOX", 3, after);
      ASSERT_TRUE(page) << page.error().text;
      for (const auto& m : *page) walked.push_back(m.uid);
      if (page->size() < 3) break;
      after = ListCursor{page->back().date, page->back().uid};
    }
    EXPECT_EQ(walked, c.walked) << c.change;
  }
}

// A page next to a cursor seeks into the folder index, below the row or (read upwards) above
// it, and the first and last pages start at the index's ends: no sort, no scan of the rows
// on the other side.
TEST_F(MessagesTest, PagesAreReadByARangeOfTheFolderIndex) {
  for (Towards towards : {Towards::older, Towards::newer}) {
    for (bool after : {false, true}) {
      std::string plan;
      for (const auto& line : explain_plan(folder_messages_statement(after, towards))) plan += line + "\n";
      EXPECT_NE(plan.find("USING INDEX idx_messages_folder_newest (account_id=? AND folder=?"), std::string::npos)
          << plan;
      if (after) {
        EXPECT_NE(plan.find(towards == Towards::older ? "(date,uid)<(?,?)" : "(date,uid)>(?,?)"), std::string::npos)
            << plan;
      }
      EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    }
  }
}

// The UIDs alone of the same newest rows as the folder list, within the limit and past
// it (ties on the date broken the same way).
TEST_F(MessagesTest, NewestUidsAreThoseOfTheFolderList) {
  seed("acc-1", "INBOX",
       {header(1, ""), header(2, "2024-03-01T08:00:00+00:00"), header(3, "2024-03-01T08:00:00+00:00"),
        header(4, "2023-12-31T23:59:59+00:00"), header(5, "2024-04-01T00:00:00+00:00")});
  seed("acc-2", "INBOX", {header(6, "2030-01-01T00:00:00+00:00")});
  for (uint32_t limit : {100u, 5u, 4u, 2u, 0u}) {
    auto uids = newest_uids(store_, "acc-1", "INBOX", limit);
    ASSERT_TRUE(uids) << limit;
    auto expected = uids_of(*folder_messages(store_, "acc-1", "INBOX", limit));
    std::sort(uids->begin(), uids->end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(*uids, expected) << limit;
  }
  EXPECT_EQ(*newest_uids(store_, "nikto", "INBOX", 10), Uids{});
}

// Past one page of the read (a few thousand rows), with runs of equal dates across the
// page ends: the same UIDs in the same order as the folder list.
TEST_F(MessagesTest, NewestUidsAcrossPagesAreThoseOfTheFolderList) {
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= 9000; ++uid)
    rows.push_back(header(uid, "2024-03-" + std::string(uid % 3 ? "01" : "02") + "T08:00:00+00:00"));
  seed("acc-1", "INBOX", rows);
  for (uint32_t limit : {9000u, 9001u, 5000u, 4096u, 4097u}) {
    auto uids = newest_uids(store_, "acc-1", "INBOX", limit);
    ASSERT_TRUE(uids) << limit;
    EXPECT_EQ(*uids, uids_of(*folder_messages(store_, "acc-1", "INBOX", limit))) << limit;
  }
}

// Which UIDs a sync already holds is read from the folder index alone, with no sort.
TEST_F(MessagesTest, NewestUidsAreReadFromTheFolderIndexAlone) {
  for (bool after : {false, true}) {
    std::string plan;
    for (const auto& line : explain_plan(newest_uids_statement(after))) plan += line + "\n";
    EXPECT_NE(plan.find("USING COVERING INDEX idx_messages_folder_newest"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
}

// The flags of cached rows are written; a UID the cache does not hold gets no row.
TEST_F(MessagesTest, FlagUpdatesTouchOnlyCachedRows) {
  seed("acc-1", "INBOX", {header(1, "2024-01-01"), header(2, "2024-01-02")});
  const CachedFlags flags[] = {{1, true, true}, {2, false, false}, {3, true, false}};
  ASSERT_TRUE(update_flags(store_, "acc-1", "INBOX", flags));
  EXPECT_EQ(column("SELECT uid || ':' || seen || flagged FROM messages ORDER BY uid"),
            (std::vector<std::string>{"1:11", "2:00"}));
  EXPECT_EQ(*kept_uid_validity(store_, "acc-1", "INBOX"), 0u);
  ASSERT_TRUE(keep_uid_validity(store_, "acc-1", "INBOX", 77));
  EXPECT_EQ(*kept_uid_validity(store_, "acc-1", "INBOX"), 77u);
}

// The mod-sequence a folder was brought up to date at lives with its UIDVALIDITY: kept
// beside it, forgotten with it when the folder is made anew, and never without it.
TEST_F(MessagesTest, HighestModSeqLivesWithTheValidity) {
  ASSERT_TRUE(keep_highest_modseq(store_, "acc-1", "INBOX", 9));
  EXPECT_EQ(kept_folder_state(store_, "acc-1", "INBOX")->highest_modseq, 0u);  // no UIDVALIDITY kept yet
  ASSERT_TRUE(keep_uid_validity(store_, "acc-1", "INBOX", 77));
  ASSERT_TRUE(keep_highest_modseq(store_, "acc-1", "INBOX", 715194045007));
  EXPECT_EQ(kept_folder_state(store_, "acc-1", "INBOX")->highest_modseq, 715194045007u);
  EXPECT_EQ(kept_folder_state(store_, "acc-1", "Archív")->highest_modseq, 0u);
  ASSERT_TRUE(keep_uid_validity(store_, "acc-1", "INBOX", 77));
  EXPECT_EQ(kept_folder_state(store_, "acc-1", "INBOX")->highest_modseq, 715194045007u);
  ASSERT_TRUE(keep_uid_validity(store_, "acc-1", "INBOX", 78));
  EXPECT_EQ(kept_folder_state(store_, "acc-1", "INBOX")->highest_modseq, 0u);
}

// A server that refused CHANGEDSINCE is remembered for every folder of the account it
// holds; a new UIDVALIDITY does not forget it, and another account does not share it.
TEST_F(MessagesTest, ARefusedChangedSinceIsKeptForTheAccount) {
  ASSERT_TRUE(keep_uid_validity(store_, "acc-1", "INBOX", 77));
  ASSERT_TRUE(keep_uid_validity(store_, "acc-1", "Archív", 5));
  ASSERT_TRUE(keep_uid_validity(store_, "acc-2", "INBOX", 77));
  EXPECT_FALSE(kept_folder_state(store_, "acc-1", "INBOX")->changedsince_refused);
  ASSERT_TRUE(keep_changedsince_refused(store_, "acc-1"));
  ASSERT_TRUE(keep_uid_validity(store_, "acc-1", "INBOX", 78));
  EXPECT_TRUE(kept_folder_state(store_, "acc-1", "INBOX")->changedsince_refused);
  EXPECT_TRUE(kept_folder_state(store_, "acc-1", "Archív")->changedsince_refused);
  EXPECT_FALSE(kept_folder_state(store_, "acc-2", "INBOX")->changedsince_refused);
}

// A re-sync that finds the UIDVALIDITY it kept writes nothing for it.
TEST_F(MessagesTest, AnUnchangedValidityIsNotWrittenAgain) {
  ASSERT_TRUE(keep_uid_validity(store_, "acc-1", "INBOX", 77));
  testing::fill_search_index(store_);
  auto changes = [&] {
    auto lk = store_.lock();
    return sqlite3_total_changes64(lk->raw());
  };
  const auto before = changes();
  auto again = keep_uid_validity(store_, "acc-1", "INBOX", 77);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(changes(), before);
  EXPECT_EQ(*kept_uid_validity(store_, "acc-1", "INBOX"), 77u);
}

// The lists and the reads of UIDs never wait for a write under way (a sync's batch, the
// index filler's): they read what was last committed.
TEST_F(MessagesTest, ListsDoNotWaitForAWrite) {
  seed("acc-1", "INBOX", {header(1, "2024-01-01T00:00:00+00:00"), header(2, "2024-01-02T00:00:00+00:00")});
  auto writing = store_.lock();
  ASSERT_TRUE(writing->exec_batch("BEGIN IMMEDIATE"));
  ASSERT_TRUE(writing->exec_batch("INSERT INTO messages (account_id,folder,uid,date) VALUES "
                                  "('acc-1','INBOX',3,'2024-01-03T00:00:00+00:00')"));
  auto listed = std::async(std::launch::async, [&] {
    auto rows = folder_messages(store_, "acc-1", "INBOX", 10);
    auto inbox = inbox_or_flagged_messages(store_, 10, false);
    auto one = cached_message(store_, "acc-1", "INBOX", 2);
    auto uids = newest_uids(store_, "acc-1", "INBOX", 10);
    return rows && inbox && one && *one && uids ? std::optional(std::pair(uids_of(*rows), *uids)) : std::nullopt;
  });
  const bool waited = listed.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
  ASSERT_TRUE(writing->exec_batch("ROLLBACK"));
  { auto let_go = std::move(writing); }
  EXPECT_FALSE(waited);
  auto got = listed.get();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->first, (Uids{2, 1}));
  EXPECT_EQ(got->second, (Uids{2, 1}));
}

TEST_F(MessagesTest, CrossAccountListsInboxOrStarred) {
  auto starred = header(30, "2024-06-01T00:00:00+00:00");
  starred.flagged = true;
  seed("acc-1", "INBOX", {header(1, "2024-01-01T00:00:00+00:00"), header(2, "")});
  seed("acc-2", "INBOX", {header(10, "2024-02-01T00:00:00+00:00")});
  seed("acc-2", "Projekty", {starred, header(31, "2025-01-01T00:00:00+00:00")});
  seed("acc-1", "inbox", {header(40, "2026-01-01T00:00:00+00:00")});  // not the INBOX

  auto inbox = inbox_or_flagged_messages(store_, 200, false);
  ASSERT_TRUE(inbox);
  EXPECT_EQ(uids_of(*inbox), (Uids{10, 1, 2}));
  EXPECT_EQ((*inbox)[0].account_id, "acc-2");
  EXPECT_EQ((*inbox)[0].folder, "INBOX");

  auto flagged = inbox_or_flagged_messages(store_, 200, true);
  ASSERT_TRUE(flagged);
  ASSERT_EQ(uids_of(*flagged), Uids{30});
  EXPECT_EQ((*flagged)[0].folder, "Projekty");
  EXPECT_EQ(inbox_or_flagged_messages(store_, 1, false)->size(), 1u);
}

// Both lists across accounts walk an index newest first and stop at the limit: no scan
// of the whole table and no sort of it; the inboxes' page below a cursor seeks into theirs.
TEST_F(MessagesTest, CrossAccountListsAreServedByAnIndex) {
  struct Statement {
    bool flagged, after;
    Towards towards;
  };
  for (auto [flagged, after, towards] :
       {Statement{false, false, Towards::older}, Statement{false, true, Towards::older},
        Statement{true, false, Towards::older}, Statement{false, false, Towards::newer},
        Statement{false, true, Towards::newer}}) {
    std::string plan;
    for (const auto& line : explain_plan(inbox_or_flagged_statement(flagged, after, towards))) plan += line + "\n";
    const std::string index = flagged ? "idx_messages_flagged_date" : "idx_messages_inbox_newest";
    EXPECT_NE(plan.find("USING INDEX " + index), std::string::npos) << plan;
    if (after) {
      EXPECT_NE(
          plan.find(towards == Towards::older ? "(date,account_id,uid)<(?,?,?)" : "(date,account_id,uid)>(?,?,?)"),
          std::string::npos)
          << plan;
    }
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
}

// The inboxes of all accounts page by page from each page's last row: one account's UIDs
// and dates can be another's, so the walk gives every row once, in the list's order,
// whatever the page size.
TEST_F(MessagesTest, InboxPagesAfterACursorWalkEveryAccountOnce) {
  const std::string tie = "2024-03-01T08:00:00+00:00";
  seed("acc-1", "INBOX", {header(1, tie), header(2, tie), header(3, "2024-04-01T00:00:00+00:00"), header(4, "")});
  seed("acc-2", "INBOX", {header(1, tie), header(2, tie), header(5, "2023-01-01T00:00:00+00:00")});
  seed("acc-2", "Archív", {header(9, tie)});
  using Keyed = std::vector<std::pair<std::string, uint32_t>>;
  const auto keyed = [](const std::vector<MessageSummary>& rows) {
    Keyed out;
    for (const auto& m : rows) out.emplace_back(m.account_id, m.uid);
    return out;
  };
  const Keyed whole = keyed(*inbox_or_flagged_messages(store_, 100, false));
  ASSERT_EQ(whole,
            (Keyed{{"acc-1", 3}, {"acc-2", 2}, {"acc-2", 1}, {"acc-1", 2}, {"acc-1", 1}, {"acc-2", 5}, {"acc-1", 4}}));
  for (uint32_t size : {1u, 2u, 3u, 7u}) {
    Keyed walked;
    std::optional<InboxCursor> after;
    for (int pages = 0; pages < 10; ++pages) {
      auto page = inbox_or_flagged_messages(store_, size, false, after);
      ASSERT_TRUE(page) << page.error().text;
      for (const auto& one : keyed(*page)) walked.push_back(one);
      if (page->size() < size) break;
      after = InboxCursor{page->back().date, page->back().account_id, page->back().uid};
    }
    EXPECT_EQ(walked, whole) << size;
  }
  // Up from the oldest end, each page above the first row of the one before, newest first.
  for (uint32_t size : {1u, 2u, 3u, 7u}) {
    Keyed walked;
    std::optional<InboxCursor> before;
    for (int pages = 0; pages < 10; ++pages) {
      auto page = inbox_page(store_, size, {Towards::newer, before});
      ASSERT_TRUE(page) << page.error().text;
      const Keyed rows = keyed(*page);
      walked.insert(walked.begin(), rows.begin(), rows.end());
      if (page->size() < size) break;
      before = InboxCursor{page->front().date, page->front().account_id, page->front().uid};
    }
    EXPECT_EQ(walked, whole) << size;
  }
  // Above a row the cache no longer holds, placed by its date, then account, then UID.
  EXPECT_EQ(keyed(*inbox_page(store_, 2, {Towards::newer, InboxCursor{tie, "acc-1", 3}})),
            (Keyed{{"acc-2", 2}, {"acc-2", 1}}));
  EXPECT_EQ(keyed(*inbox_page(store_, 2, {Towards::newer, InboxCursor{tie, "acc-2", 3}})), (Keyed{{"acc-1", 3}}));
}

TEST_F(MessagesTest, UnreadableRowFailsTheWholeList) {
  seed("acc-1", "INBOX", {header(1, "2024-01-01")});
  exec("INSERT INTO messages (account_id, folder, uid) VALUES ('acc-1', 'INBOX', 4294967296)");
  auto rows = folder_messages(store_, "acc-1", "INBOX", 10);
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().kind, CoreErrorKind::Db);
  EXPECT_EQ(rows.error().text, "Integer 4294967296 out of range at index 0");

  exec("UPDATE messages SET uid = 2, size = -1 WHERE uid = 4294967296");
  EXPECT_FALSE(inbox_or_flagged_messages(store_, 10, false));
}

TEST(MessageSummaryJson, FourteenMembersInOrder) {
  MessageSummary m = header(42, "2024-05-31T12:00:00+00:00", "Faktúra \"č. 5\"");
  m.account_id = "acc-1";
  m.folder = "INBOX";
  m.from_name = "";
  m.seen = true;
  m.has_attachments = true;
  EXPECT_EQ(serialize_message_list(std::vector{m}).dump(),
            R"([{"account_id":"acc-1","folder":"INBOX","uid":42,"subject":"Faktúra \"č. 5\"","from_name":"",)"
            R"("from_email":"jan.novak@example.sk","date":"2024-05-31T12:00:00+00:00","seen":true,)"
            R"("flagged":false,"snippet":"Dobrý deň","size":1042,"has_attachments":true,"message_id":"",)"
            R"("thread_id":""}])");
  EXPECT_EQ(serialize_message_list({}).dump(), "[]");
}

}  // namespace
}  // namespace tarvion
