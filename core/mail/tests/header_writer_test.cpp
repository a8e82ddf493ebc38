#include "mail/header_writer.hpp"

#include <gtest/gtest.h>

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

// Rows handed over in pieces of any size are all in the store once it has finished, each
// once; afterwards it takes nothing more.
TEST(HeaderWriter, EveryRowHandedOverIsStoredOnce) {
  testing::TempDir tmp("header_writer");
  auto store = open_store(tmp / "tarvion.sqlite");
  ASSERT_TRUE(store);
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= 1000; ++uid) rows.push_back(row(uid));
  {
    HeaderWriter writer(*store, "acc", "INBOX");
    std::span<const MessageSummary> all(rows);
    for (std::size_t at = 0, piece = 1; at < all.size(); at += piece, piece = piece * 2 + 1)
      ASSERT_TRUE(writer.sink().store(all.subspan(at, std::min(piece, all.size() - at))));
    ASSERT_TRUE(writer.finish());
    EXPECT_FALSE(writer.sink().store(all.subspan(0, 1)));
  }
  auto page = folder_messages(*store, "acc", "INBOX", 2000);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->size(), rows.size());
  std::vector<bool> seen(rows.size() + 1);
  for (const auto& m : *page) {
    ASSERT_FALSE(seen[m.uid]) << m.uid;
    seen[m.uid] = true;
    EXPECT_EQ(m.subject, "Správa " + std::to_string(m.uid));
  }
}

// A writer given nothing starts no work and finishes at once.
TEST(HeaderWriter, NothingHandedOverNothingWritten) {
  testing::TempDir tmp("header_writer_none");
  auto store = open_store(tmp / "tarvion.sqlite");
  ASSERT_TRUE(store);
  HeaderWriter writer(*store, "acc", "INBOX");
  EXPECT_TRUE(writer.finish());
  auto page = folder_messages(*store, "acc", "INBOX", 10);
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->empty());
}

}  // namespace
}  // namespace tarvion
