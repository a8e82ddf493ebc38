// A star or read mark the user sets while a sync is under way (after the server answered the
// sync's FETCH, before the sync wrote that answer) stays in the cache: the sync's flags are
// older than the user's. A later sync, asked after the change, brings the server's flags as
// they are then, another client's change included.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mail/akcie.hpp"
#include "mail/folder_sync.hpp"
#include "mail/tests/fake_mailbox.hpp"
#include "store/store_messages.hpp"

namespace tarvion {
namespace {

MessageSummary header(uint32_t uid, bool seen, bool flagged) {
  MessageSummary m;
  m.uid = uid;
  m.subject = "Správa " + std::to_string(uid);
  m.from_email = "jana@example.test";
  m.date = "2026-12-1" + std::to_string(uid) + "T08:00:00+00:00";
  m.seen = seen;
  m.flagged = flagged;
  m.message_id = "m" + std::to_string(uid) + "@example.test";
  m.uid_validity = 7;
  return m;
}

struct Flags {
  bool seen = false;
  bool flagged = false;
  bool operator==(const Flags&) const = default;
};

Flags cached_flags(const Store& store, const std::string& id, const std::string& folder, uint32_t uid) {
  auto rows = folder_messages(store, id, folder, 100);
  EXPECT_TRUE(rows);
  for (const auto& m : *rows)
    if (m.uid == uid) return {m.seen, m.flagged};
  ADD_FAILURE() << "no row " << uid;
  return {};
}

TEST(SyncKeepsUserFlags, AChangeMadeWhileASyncWasUnderWayStays) {
  using Change = std::function<void(testing::FakeMailbox&, const std::string& folder)>;
  const auto by_bulk = [](const char* action) -> Change {
    return [action](testing::FakeMailbox& box, const std::string& folder) {
      const MessageRef refs[] = {{box.id, folder, 2}};
      ASSERT_TRUE(bulk(box.store, box.fake, refs, action, {}));
    };
  };
  struct Case {
    const char* name;
    Flags before;  // the server's flags as the sync asked, and the cache's
    Change change;
    Flags after;  // the user's
  };
  const Case changes[] = {
      {"a star", {true, false}, by_bulk("flag"), {true, true}},
      {"a star taken off", {true, true}, by_bulk("unflag"), {true, false}},
      {"marked read", {false, false}, by_bulk("seen"), {true, false}},
      {"marked unread", {true, true}, by_bulk("unseen"), {false, true}},
      {"one message marked unread",
       {true, false},
       [](testing::FakeMailbox& box, const std::string& folder) {
         ASSERT_TRUE(set_seen(box.store, box.fake, box.id, folder, 2, false));
       },
       {false, false}},
      {"opened, so read",
       {false, true},
       [](testing::FakeMailbox& box, const std::string& folder) {
         ASSERT_TRUE(mark_seen_local(box.store, box.id, folder, 2));
       },
       {true, true}},
  };
  struct Sync {
    const char* name;
    const char* folder;
    bool flags_only;  // the server answers the cached rows by their flags (update) or whole (upsert)
    bool all_inboxes;
  };
  const Sync syncs[] = {
      {"folder, flags only", "Archív", true, false},
      {"folder, whole rows", "Archív", false, false},
      {"all inboxes, flags only", "INBOX", true, true},
  };
  for (const Sync& s : syncs)
    for (const Case& c : changes) {
      const std::string name = std::string(s.name) + ": " + c.name;
      testing::FakeMailbox box("user-flags");
      const auto sync = [&] {
        if (s.all_inboxes) return static_cast<bool>(sync_all_inboxes_first(box.store, box.ops, 100));
        return static_cast<bool>(sync_folder(box.store, box.ops, box.id, s.folder, 100));
      };
      box.fake.headers = {header(1, true, false), header(2, c.before.seen, c.before.flagged), header(3, false, false)};
      ASSERT_TRUE(sync()) << name;
      box.fake.flags_of_cached = s.flags_only;
      // The server answered with the flags before the change; the change is made, on the
      // server and in the cache, before the sync writes that answer.
      box.fake.after_fetch = [&] { c.change(box, s.folder); };
      ASSERT_TRUE(sync()) << name;
      EXPECT_EQ(cached_flags(box.store, box.id, s.folder, 2), c.after) << name;
      EXPECT_EQ(cached_flags(box.store, box.id, s.folder, 1), (Flags{true, false}))
          << name << ": other rows as the server has them";

      // The server now holds the user's change, and then another client's: a sync asked after
      // both brings the other client's.
      box.fake.headers[1].seen = !c.after.seen;
      box.fake.headers[1].flagged = !c.after.flagged;
      ASSERT_TRUE(sync()) << name;
      EXPECT_EQ(cached_flags(box.store, box.id, s.folder, 2), (Flags{!c.after.seen, !c.after.flagged})) << name;
    }
}

// Two syncs at once: the change made while both were under way is kept by the one that
// writes last, however their watches end.
TEST(SyncKeepsUserFlags, TheLastOfTwoSyncsUnderWayKeepsTheChange) {
  testing::FakeMailbox box("user-flags-two");
  box.fake.headers = {header(1, false, false), header(2, false, false)};
  ASSERT_TRUE(sync_folder(box.store, box.ops, box.id, "Archív", 100));
  box.fake.flags_of_cached = true;
  bool inner_ran = false;
  box.fake.after_fetch = [&] {
    // The first sync has its answer; a second one starts, and the user stars while both wait.
    box.fake.after_fetch = [&] {
      const MessageRef refs[] = {{box.id, "Archív", 2}};
      ASSERT_TRUE(bulk(box.store, box.fake, refs, "flag", {}));
    };
    ASSERT_TRUE(sync_folder(box.store, box.ops, box.id, "Archív", 100));
    inner_ran = true;
  };
  ASSERT_TRUE(sync_folder(box.store, box.ops, box.id, "Archív", 100));
  ASSERT_TRUE(inner_ran);
  EXPECT_EQ(cached_flags(box.store, box.id, "Archív", 2), (Flags{false, true}));
}

}  // namespace
}  // namespace tarvion
