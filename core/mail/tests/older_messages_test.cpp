// "Načítať staršie správy" with the server replaced by the recording fake: the page from
// the cache while it holds it, else one fetch of the batch below the lowest cached UID,
// and the whole sync only where the cache cannot say what lies below.
#include <gtest/gtest.h>

#include <cstdio>

#include "mail/older_messages.hpp"
#include "mail/tests/fake_mailbox.hpp"
#include "store/store_messages.hpp"

namespace tarvion {
namespace {

constexpr const char* kFolder = "Archív";
constexpr uint32_t kOnServer = 700;  // UIDs 1..700
constexpr uint32_t kCachedFrom = 401;

// Later mail has the higher UID; one in seven read, one in eleven starred.
MessageSummary on_server(uint32_t uid, uint32_t validity) {
  MessageSummary m;
  m.uid = uid;
  m.subject = "správa " + std::to_string(uid);
  m.from_email = "jana@example.test";
  char date[32];
  std::snprintf(date, sizeof date, "2024-03-%02uT%02u:%02u:00+00:00", 1 + uid / 1440, uid / 60 % 24, uid % 60);
  m.date = date;
  m.seen = uid % 7 == 0;
  m.flagged = uid % 11 == 0;
  m.uid_validity = validity;
  return m;
}

struct OlderMessages : ::testing::Test, testing::FakeMailbox {
  OlderMessages() : FakeMailbox("starsie") {
    for (uint32_t uid = 1; uid <= kOnServer; ++uid) fake.headers.push_back(on_server(uid, 7));
  }
  // The cache as the window sync left it: the newest messages, under UIDVALIDITY 7.
  void cache_newest() {
    std::vector<MessageSummary> newest(fake.headers.begin() + (kCachedFrom - 1), fake.headers.end());
    ASSERT_TRUE(keep_uid_validity(store, id, kFolder, 7));
    ASSERT_TRUE(upsert_headers(store, id, kFolder, newest));
  }
  std::vector<MessageSummary> cached() { return *folder_messages(store, id, kFolder, 100000); }
};

TEST_F(OlderMessages, PastTheCacheOneFetchBringsTheNextBatchByUid) {
  struct Case {
    uint32_t page;
    const char* call;  // what the server is asked, "" for nothing
    size_t rows;       // the answer's rows
    uint32_t lowest;   // the lowest cached UID after
  };
  const Case cases[] = {
      {300, "", 300, 401},                 // the cache holds the page
      {500, "older Archív 401 200", 500, 201},   // one batch below UID 401
      {500, "", 500, 201},                 // pressed again: from the cache
      {1000, "older Archív 201 500", 700, 1},    // the page lacks more than a batch; the folder ends
      {1200, "older Archív 1 500", 700, 1},      // nothing is left below
  };
  ASSERT_NO_FATAL_FAILURE(cache_newest());
  for (const Case& c : cases) {
    fake.calls.clear();
    auto got = load_older_messages(store, ops, id, kFolder, c.page);
    ASSERT_TRUE(got) << core_error_display(got.error());
    EXPECT_EQ(fake.calls, c.call[0] ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.page;
    EXPECT_EQ(got->size(), c.rows) << c.page;
    EXPECT_EQ(*lowest_cached_uid(store, id, kFolder), c.lowest) << c.page;
  }
  // Every message once, newest first, with its flags as the server has them.
  const auto all = cached();
  ASSERT_EQ(all.size(), kOnServer);
  for (uint32_t i = 0; i < kOnServer; ++i) {
    const MessageSummary want = on_server(kOnServer - i, 7);
    EXPECT_EQ(all[i].uid, want.uid);
    EXPECT_EQ(all[i].subject, want.subject);
    EXPECT_EQ(all[i].seen, want.seen) << want.uid;
    EXPECT_EQ(all[i].flagged, want.flagged) << want.uid;
  }
}

// A press with the list's last row answers only the rows below it: the cache's while it
// holds them, past it one fetch below the lowest cached UID; never the rows already shown.
TEST_F(OlderMessages, APageAfterTheLastShownRowIsOnlyTheNextRows) {
  struct Case {
    uint32_t after_uid;  // the list's last row
    uint32_t page;
    const char* call;  // what the server is asked, "" for nothing
    uint32_t first;    // the answer's UIDs, first to last (0 0: none)
    uint32_t last;
  };
  const Case cases[] = {
      {601, 200, "", 600, 401},                      // the cache holds the page
      {401, 200, "older Archív 401 200", 400, 201},  // one batch below UID 401
      {201, 300, "older Archív 201 300", 200, 1},    // more than a batch lacks; the folder ends
      {1, 200, "older Archív 1 200", 0, 0},          // nothing is left below
  };
  ASSERT_NO_FATAL_FAILURE(cache_newest());
  for (const Case& c : cases) {
    fake.calls.clear();
    const ListCursor after{on_server(c.after_uid, 7).date, c.after_uid};
    auto got = load_older_messages(store, ops, id, kFolder, c.page, after);
    ASSERT_TRUE(got) << core_error_display(got.error());
    EXPECT_EQ(fake.calls, c.call[0] ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.after_uid;
    std::vector<uint32_t> want;
    for (uint32_t uid = c.first; c.first && uid >= c.last; --uid) want.push_back(uid);
    std::vector<uint32_t> uids;
    for (const auto& m : *got) uids.push_back(m.uid);
    EXPECT_EQ(uids, want) << c.after_uid;
  }
  EXPECT_EQ(cached().size(), kOnServer);
}

TEST_F(OlderMessages, AFolderTheCacheCannotPlaceIsSyncedWhole) {
  // No rows cached; then rows under UIDVALIDITY 7 while the server has made the folder anew.
  auto got = load_older_messages(store, ops, id, kFolder, 300);
  ASSERT_TRUE(got) << core_error_display(got.error());
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"sync Archív 1000 0"}));

  fake.calls.clear();
  ASSERT_TRUE(delete_folder_local(store, id, kFolder));
  ASSERT_NO_FATAL_FAILURE(cache_newest());
  fake.older_validity = 8;
  for (auto& m : fake.headers) m.uid_validity = 8;
  got = load_older_messages(store, ops, id, kFolder, 500);
  ASSERT_TRUE(got) << core_error_display(got.error());
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"older Archív 401 200", "sync Archív 1000 0"}));
  EXPECT_EQ(*kept_uid_validity(store, id, kFolder), 8u);
}

TEST_F(OlderMessages, AFailedFetchIsSaidAndTheCacheStaysAsItWas) {
  ASSERT_NO_FATAL_FAILURE(cache_newest());
  fake.failures["older"] = "spojenie zlyhalo";
  auto got = load_older_messages(store, ops, id, kFolder, 500);
  ASSERT_FALSE(got);
  EXPECT_EQ(core_error_display(got.error()), "IMAP: spojenie zlyhalo");
  EXPECT_EQ(cached().size(), kOnServer - kCachedFrom + 1);
}

}  // namespace
}  // namespace tarvion
