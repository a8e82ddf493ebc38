// The page a folder sync answers with is the page the store lists right after it, whether
// it was made from the fetched rows (a folder the cache held none of) or read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/folder_sync.hpp"
#include "mail/folder_sync_page.hpp"
#include "mail/imap_client_sync.hpp"
#include "mail/tests/fake_mailbox.hpp"
#include "profile/profile_store.hpp"
#include "store/store_search.hpp"
#include "store/tests/cache_fixture.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"

namespace tarvion {
namespace {

MessageSummary header(uint32_t uid, std::string date, bool seen = false) {
  MessageSummary m;
  m.uid = uid;
  m.subject = "Správa " + std::to_string(uid) + " — Ελληνικά, 中文";
  m.from_name = "Jana Nováková";
  m.from_email = "jana@example.test";
  m.date = std::move(date);
  m.seen = seen;
  m.size = 1000 + uid;
  m.message_id = "m" + std::to_string(uid) + "@example.test";
  m.uid_validity = 7;
  return m;
}

// Recent mail, partly unread, with a tie on the date and one without a readable Date.
std::vector<MessageSummary> inbox() {
  return {header(1, "2026-12-15T08:00:00+00:00", true), header(2, "2026-12-17T09:30:00+00:00"),
          header(3, "2026-12-17T09:30:00+00:00"),       header(4, ""),
          header(5, "2026-12-16T23:59:59+00:00", true), header(6, "2026-12-18T00:10:00+00:00")};
}

TEST(FolderSyncPage, AnsweredPageIsTheStoredPage) {
  struct Case {
    const char* name;
    bool cached_before;                  // the same mail synced once already
    std::vector<MessageSummary> server;  // what the server lists now
    uint32_t limit;
    uint32_t days = 0;  // the profile's date window (0: none)
    const char* folder = "Archív";  // the INBOX's new rows go on to its new-mail pass
  };
  auto with_new = inbox();
  with_new.push_back(header(7, "2026-12-18T00:20:00+00:00"));
  auto flags_changed = inbox();
  flags_changed[1].seen = true;
  flags_changed[4].flagged = true;
  auto expunged = inbox();
  expunged.erase(expunged.begin() + 2);
  auto twice = inbox();  // a UID the server reported twice, its flags changed in between
  twice.push_back(header(2, "2026-12-17T09:30:00+00:00", true));
  twice.back().message_id.clear();
  twice.back().thread_id = "vlakno@example.test";
  const auto listed = [](std::vector<MessageSummary> rows) {
    sort_headers(rows);
    return rows;
  };
  const Case cases[] = {
      {"first sync", false, inbox(), 100},
      {"first sync, page below the fetch", false, inbox(), 3},
      {"first sync, a UID twice", false, twice, 100},
      {"first sync, empty folder", false, {}, 100},
      {"new mail", true, with_new, 100},
      {"flags changed", true, flags_changed, 100},
      {"an expunge", true, expunged, 100},
      {"an expunge, page below the folder", true, expunged, 2},
      {"first sync, a date window", false, inbox(), 100, 30},
      {"a date window, new mail beside cached mail", true, with_new, 4, 30},
      // As an IMAP server's rows reach the store: sorted as the list is (sort_headers).
      {"first sync, rows in the list's order", false, listed(inbox()), 100},
      {"first sync, rows in the list's order, page below the fetch", false, listed(inbox()), 3},
      {"first sync of the INBOX", false, listed(inbox()), 100, 0, "INBOX"},
      {"first sync of the INBOX, page below the fetch", false, listed(inbox()), 3, 0, "INBOX"},
      {"first sync of the INBOX, a UID twice", false, listed(twice), 100, 0, "INBOX"},
      {"first sync of the INBOX, unsorted", false, inbox(), 100, 0, "INBOX"},
      {"new mail in the INBOX", true, listed(with_new), 100, 0, "INBOX"},
  };
  for (const Case& c : cases) {
    testing::FakeMailbox box("sync-page");
    auto profile = load_profile(box.store);
    ASSERT_TRUE(profile) << c.name;
    profile->sync.days = c.days;
    ASSERT_TRUE(save_profile(box.store, *profile)) << c.name;
    if (c.cached_before) {
      box.fake.headers = inbox();
      ASSERT_TRUE(sync_folder(box.store, box.ops, box.id, c.folder, c.limit)) << c.name;
    }
    box.fake.headers = c.server;
    auto synced = sync_folder_first(box.store, box.ops, box.id, c.folder, c.limit);
    ASSERT_TRUE(synced) << c.name;
    auto stored = folder_messages(box.store, box.id, c.folder, c.limit);
    ASSERT_TRUE(stored) << c.name;
    const auto page = synced->page();
    EXPECT_EQ(std::vector<MessageSummary>(page.begin(), page.end()), *stored) << c.name;
  }
}

// A first sync's mail is found by a search at once (rows the index does not hold yet are
// candidates) and after the filler has indexed it, with no row left unread either time.
TEST(FolderSyncPage, FirstSyncsMailIsFoundBeforeAndAfterTheFiller) {
  testing::FakeMailbox box("sync-search");
  box.fake.headers = inbox();
  box.fake.headers[2].subject = "Pozvánka na Vianočný večierok";
  ASSERT_TRUE(sync_folder_first(box.store, box.ops, box.id, "INBOX", 100));
  for (int round = 0; round < 2; ++round) {
    if (round == 1) testing::fill_search_index(box.store);
    auto found = find_messages(box.store, {.words = {"vianocny"}});
    ASSERT_TRUE(found) << round;
    ASSERT_EQ(found->rows.size(), 1u) << round;
    EXPECT_EQ(found->rows[0].uid, 3u) << round;
    EXPECT_FALSE(found->index_incomplete) << round;
  }
}

// A folder made again under the UIDVALIDITY the cache kept: its old rows and bodies go,
// and only the new messages are listed, whatever UIDs they share with the old ones.
TEST(FolderSyncPage, AFolderMadeAnewDropsItsOldRowsAndBodies) {
  testing::FakeMailbox box("made-anew");
  box.fake.headers = inbox();
  ASSERT_TRUE(sync_folder(box.store, box.ops, box.id, "Archív", 100));
  ASSERT_TRUE(body_put(box.store, box.id, "Archív", 2, std::nullopt, std::string("stará správa"), ""));
  box.fake.headers = {header(2, "2026-12-20T08:00:00+00:00")};
  box.fake.headers[0].subject = "Nová";
  box.fake.made_anew = true;
  auto rows = sync_folder(box.store, box.ops, box.id, "Archív", 100);
  ASSERT_TRUE(rows) << core_error_display(rows.error());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().subject, "Nová");
  auto body = body_get(box.store, box.id, "Archív", 2);
  ASSERT_TRUE(body);
  EXPECT_FALSE(*body) << "the old message's body is not shown for the new one";
}

TEST(FolderSyncPage, FetchedPageMatchesTheStoreAfterTheUpsert) {
  testing::FakeMailbox box("fetched-page");
  auto fetched = inbox();
  fetched.push_back(header(3, "2026-12-17T09:30:00+00:00", true));
  fetched.back().flagged = true;
  ASSERT_TRUE(upsert_headers(box.store, box.id, "INBOX", fetched));
  // As the server sent them, and as the sync leaves them (sorted as the list is).
  auto sorted = fetched;
  sort_headers(sorted);
  for (uint32_t page : {0u, 1u, 4u, 100u}) {
    auto stored = folder_messages(box.store, box.id, "INBOX", page);
    ASSERT_TRUE(stored);
    EXPECT_EQ(page_of_fetched(box.id, "INBOX", fetched, page), *stored) << page;
    EXPECT_EQ(page_of_fetched(box.id, "INBOX", sorted, page), *stored) << page << ", sorted";
  }
}

TEST(FolderSyncPage, AnotherWriterInBetweenSendsThePageToTheStore) {
  testing::FakeMailbox box("written-between");
  const auto fetched = inbox();
  auto made = page_of_fetched(box.id, "INBOX", fetched, 100);
  ASSERT_TRUE(upsert_headers(box.store, box.id, "INBOX", fetched));
  // A message copied into the folder by another command while the sync stored its rows.
  const MessageSummary copied[] = {header(9, "2026-12-18T01:00:00+00:00")};
  ASSERT_TRUE(upsert_headers(box.store, box.id, "INBOX", copied));
  auto page = synced_page(box.store, box.id, "INBOX", 100, std::move(made));
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, *folder_messages(box.store, box.id, "INBOX", 100));
  EXPECT_EQ(page->front().uid, 9u);
}

}  // namespace
}  // namespace tarvion
