/*
 * Runs the outbox functions against the store that the fixture provides: rows are inserted,
 * listed, deleted, looked up by id and marked as failed. The helpers go through the same store_ as
 * the calls under test, so the expected values depend on the order of the calls within a test.
 */
#include "store/store_outbox.hpp"

#include <gtest/gtest.h>

#include "store/tests/cache_fixture.hpp"

namespace tarvion {
namespace {

class OutboxTest : public testing::CacheTest {
 protected:
  // A failed insert is recorded and gives -1; EXPECT is used since gtest's ASSERT cannot return
  // from a function with a value.
  int64_t add(const std::string& send_at, std::optional<std::string> sent_folder = std::nullopt) {
    auto id = outbox_insert(store_, "acc-1", R"({"to":["a@b.sk"]})", sent_folder, send_at);
    EXPECT_TRUE(id) << (id ? "" : id.error().text);
    return id ? *id : -1;
  }
  std::vector<int64_t> ids() {
    std::vector<int64_t> out;
    auto rows = outbox_rows(store_);
    EXPECT_TRUE(rows);
    if (rows) {
      for (const auto& r : *rows) out.push_back(r.id);
    }
    return out;
  }
};

TEST_F(OutboxTest, ListsInSendOrderWithDefaultsFilled) {
  // Inserted out of send order, so a list sorted by id (late, early, middle) would fail.
  int64_t late = add("2026-12-24T08:00:00+00:00", "Odoslané");
  int64_t early = add("2026-12-24T07:00:00.250+00:00");
  int64_t middle = add("2026-12-24T07:30:00+00:00");
  EXPECT_EQ(ids(), (std::vector<int64_t>{early, middle, late}));

  auto rows = outbox_rows(store_);
  ASSERT_TRUE(rows);
  const OutboxItem& first = (*rows)[0];
  EXPECT_EQ(first.account_id, "acc-1");
  EXPECT_EQ(first.message, R"({"to":["a@b.sk"]})");
  EXPECT_EQ(first.sent_folder, std::nullopt);
  EXPECT_EQ(first.status, "caka");
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.pokusy, 0);
  EXPECT_EQ(first.created_at.size(), 19u);  // YYYY-MM-DD HH:MM:SS
  EXPECT_EQ((*rows)[2].sent_folder, std::optional<std::string>("Odoslané"));
  // By id the row with a folder comes first, though it is sent last; typeof tells a real NULL from
  // an empty text.
  EXPECT_EQ(column("SELECT typeof(sent_folder) FROM outbox ORDER BY id"),
            (std::vector<std::string>{"text", "null", "null"}));
}

TEST_F(OutboxTest, IdsOfRemovedRowsAreNeverGivenAgain) {
  int64_t a = add("2026-01-01T00:00:00+00:00");
  int64_t b = add("2026-01-01T00:00:00+00:00");
  EXPECT_GT(b, a);
  // The highest id is the one to remove: a plain SQLite rowid is the largest present plus one, so
  // with ids 1 and 2 it would give 2 again.
  ASSERT_TRUE(outbox_delete(store_, b));
  ASSERT_TRUE(outbox_delete(store_, b));  // already gone: still a success
  int64_t c = add("2026-01-01T00:00:00+00:00");
  EXPECT_GT(c, b);
  auto gone = outbox_find(store_, b);
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->has_value());
}

TEST_F(OutboxTest, FailedAttemptsCountUpAndMoveTheSendTime) {
  int64_t id = add("2026-01-01T00:00:00+00:00");
  ASSERT_TRUE(outbox_mark_failed(store_, id, "chyba", "SMTP: prvá", "2026-01-01T00:05:00+00:00"));
  ASSERT_TRUE(outbox_mark_failed(store_, id, "chyba", "SMTP: druhá", "2026-01-01T00:10:00+00:00"));
  ASSERT_TRUE(outbox_mark_failed(store_, id + 100, "chyba", "x", "y"));  // a missing row is no error
  auto found = outbox_find(store_, id);
  ASSERT_TRUE(found && found->has_value());
  EXPECT_EQ((*found)->status, "chyba");
  EXPECT_EQ((*found)->error, "SMTP: druhá");
  // Two, not three: the call for the missing row left this one alone.
  EXPECT_EQ((*found)->pokusy, 2);
  EXPECT_EQ((*found)->send_at, "2026-01-01T00:10:00+00:00");
}

}  // namespace
}  // namespace tarvion
