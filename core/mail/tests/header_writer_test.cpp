#include "mail/header_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "store/search_index.hpp"
#include "store/store_messages.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

MessageSummary row(uint32_t uid) {
  MessageSummary m;
  m.account_id = "acc";
  m.folder = "INBOX";
  m.uid = uid;
  m.subject = "Správa " + std::to_string(uid);
  m.date = "2026-12-17T10:00:00+00:00";
  return m;
}

std::vector<MessageSummary> rows_up_to(uint32_t last) {
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= last; ++uid) rows.push_back(row(uid));
  return rows;
}

struct HeaderWriterStore : ::testing::Test {
  testing::TempDir tmp{"header_writer"};
  Store store = *open_store(tmp / "tarvion.sqlite");
};

// Rows handed over in pieces of any size are all in the store once it has finished, each
// once; afterwards it takes nothing more.
TEST_F(HeaderWriterStore, EveryRowHandedOverIsStoredOnce) {
  const auto rows = rows_up_to(1000);
  {
    HeaderWriter writer(store, "acc", "INBOX");
    std::span<const MessageSummary> all(rows);
    for (std::size_t at = 0, piece = 1; at < all.size(); at += piece, piece = piece * 2 + 1)
      ASSERT_TRUE(writer.sink().store(all.subspan(at, std::min(piece, all.size() - at))));
    ASSERT_TRUE(writer.finish());
    auto late = writer.sink().store(all.subspan(0, 1));
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().id, ErrorId::ProgramState) << late.error().text;
  }
  auto page = folder_messages(store, "acc", "INBOX", 2000);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->size(), rows.size());
  std::vector<bool> seen(rows.size() + 1);
  for (const auto& m : *page) {
    ASSERT_FALSE(seen[m.uid]) << m.uid;
    seen[m.uid] = true;
    EXPECT_EQ(m.subject, "Správa " + std::to_string(m.uid));
  }
}

// The search index's filler waits while the writer writes and indexes the rows once it
// has finished: the writer's hold on it ends with the writer's work.
TEST_F(HeaderWriterStore, FillerIndexesTheRowsOnceFinished) {
  const auto rows = rows_up_to(500);
  {
    HeaderWriter writer(store, "acc", "INBOX");
    ASSERT_TRUE(writer.sink().store(rows));
    ASSERT_TRUE(writer.finish());
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int64_t indexed = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    auto upto = [&] {
      auto lk = store.lock();
      return headers_indexed_upto(lk.conn());
    }();
    ASSERT_TRUE(upto);
    indexed = *upto;
    if (indexed >= static_cast<int64_t>(rows.size())) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(indexed, static_cast<int64_t>(rows.size()));
}

// A writer given nothing starts no work and finishes at once.
TEST_F(HeaderWriterStore, NothingHandedOverNothingWritten) {
  HeaderWriter writer(store, "acc", "INBOX");
  EXPECT_TRUE(writer.finish());
  auto page = folder_messages(store, "acc", "INBOX", 10);
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->empty());
}

}  // namespace
}  // namespace tarvion
