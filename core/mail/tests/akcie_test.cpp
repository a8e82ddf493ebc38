// The message actions with the server replaced by the recording fake: what is asked of
// the server, in which order, what reaches the cache, and what is answered.
#include <gtest/gtest.h>

#include <memory>

#include "mail/akcie.hpp"
#include "mail/tests/fake_mail_server.hpp"
#include "store/accounts.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

using Targets = std::map<std::string, std::string>;

// Joins a real store in a temporary directory with a fake server that records each command as a
// line of text. The helpers add an account and fill the cache, the tests run an action, and then
// both sides are compared: the recorded calls in their order, and the rows and bodies left in the
// store. Failures are injected by command name, or by overriding a method of the fake.
struct MessageActions : ::testing::Test {
  testing::TempDir tmp{"akcie"};
  Store store = *open_store(tmp.path() / "t.sqlite");
  testing::FakeMailServer fake;

  MessageActions() { vault_use_backend(std::make_shared<MemoryCredentials>()); }

  Account add(std::string email) {
    AccountInput in;
    in.email = std::move(email);
    in.password = "tajne";
    return *account_insert(store, in);
  }
  // Stores a body and a header row for each uid, so a test can see whether both go. It returns
  // void because gtest's ASSERT macros need that; a failed one leaves only this helper, not the
  // test.
  void cache(const std::string& id, const std::string& folder, std::vector<uint32_t> uids) {
    std::vector<MessageSummary> rows;
    for (uint32_t u : uids) {
      MessageSummary m;
      m.uid = u;
      // Keeps the day a single digit from 1 to 9: uid 5 gives 2024-01-06, uid 8 gives 2024-01-09
      // and uid 9 starts again at 2024-01-01.
      m.date = "2024-01-0" + std::to_string(u % 9 + 1) + "T00:00:00+00:00";
      rows.push_back(m);
      ASSERT_TRUE(body_put(store, id, folder, u, std::string("<p>x</p>"), std::nullopt, ""));
    }
    ASSERT_TRUE(upsert_headers(store, id, folder, rows));
  }
  std::vector<MessageSummary> rows(const std::string& id, const std::string& folder) {
    return *folder_messages(store, id, folder, 100);
  }
  // Empty text stands for success, so a comparison with "" also prints the error when it fails.
  std::string error_of(const Result<uint32_t>& r) { return r ? "" : core_error_display(r.error()); }
};

TEST_F(MessageActions, OneMessageCommandsAndWhatTheyLeaveInTheCache) {
  Account a = add("a@x");
  cache(a.id, "INBOX", {5});
  ASSERT_TRUE(set_seen(store, fake, a.id, "INBOX", 5, true));
  EXPECT_TRUE(rows(a.id, "INBOX")[0].seen);
  ASSERT_TRUE(set_seen(store, fake, a.id, "INBOX", 404, false));  // no cached row: no error
  ASSERT_TRUE(set_flagged(store, fake, a.id, "INBOX", 5, true));
  EXPECT_FALSE(rows(a.id, "INBOX")[0].flagged);  // the next sync brings it
  cache(a.id, "INBOX", {6});
  // Failures are keyed by the command's word and last until cleared, so without the clear below
  // the move of uid 5 would fail too.
  fake.failures["move"] = "spojenie zlyhalo";
  ASSERT_FALSE(move_message(store, fake, a.id, "INBOX", 6, "Archive"));
  fake.failures.clear();
  ASSERT_TRUE(move_message(store, fake, a.id, "INBOX", 5, "Archive"));
  // The moved row leaves the folder's list at once; the one the server did not move stays.
  ASSERT_EQ(rows(a.id, "INBOX").size(), 1u);
  EXPECT_EQ(rows(a.id, "INBOX")[0].uid, 6u);
  // The failed move of uid 6 is listed as well: the fake records a command before it answers with
  // a failure.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"seen INBOX 5 on", "seen INBOX 404 off", "flag INBOX 5 on",
                                                  "move INBOX 6 -> Archive", "move INBOX 5 -> Archive"}));

  fake.failures["seen"] = "spojenie zlyhalo";
  auto failed = set_seen(store, fake, a.id, "INBOX", 6, true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(core_error_display(failed.error()), "IMAP: spojenie zlyhalo");
  // The cached row changes only after the server has agreed, so a refused command leaves it
  // unread.
  EXPECT_FALSE(rows(a.id, "INBOX")[0].seen);
  EXPECT_EQ(core_error_display(set_flagged(store, fake, "nikto", "INBOX", 5, true).error()),
            error_kind_text(ErrorId::AccountMissing));
}

TEST_F(MessageActions, GroupsByAccountThenFolderBytewiseWithRepeatsKept) {
  std::vector<MessageRef> refs = {{"b", "INBOX", 3}, {"a", "Ž", 1}, {"a", "INBOX", 9}, {"a", "INBOX", 2},
                                  {"a", "INBOX", 9}, {"a", "Z", 4}, {"a", "INBOXa", 1}};
  auto groups = group_refs(refs);
  ASSERT_EQ(groups.size(), 5u);
  std::vector<std::string> order;
  for (const auto& g : groups) order.push_back(g.account_id + "/" + g.folder);
  // Bytewise order puts "INBOX" before the longer "INBOXa", and "Z" (0x5A) before "Ž", whose UTF-8
  // form starts with 0xC5. No locale takes part.
  EXPECT_EQ(order, (std::vector<std::string>{"a/INBOX", "a/INBOXa", "a/Z", "a/Ž", "b/INBOX"}));
  // Within a group the uids keep the order they were given in: neither sorted nor made unique.
  EXPECT_EQ(groups[0].uids, (std::vector<uint32_t>{9, 2, 9}));
}

TEST_F(MessageActions, EveryActionAsksTheServerFirstAndThenTheCache) {
  Account a = add("a@x");
  // Targets are looked up by account id, a colon and the folder's role, so one map can serve
  // several accounts.
  Targets targets = {{a.id + ":Junk", "Spam"}, {a.id + ":Trash", "Kos"}, {a.id + ":Archive", "Archiv"}};
  // An empty call means that the server is not asked at all. Junk and inbox skip a group already
  // in its target folder, while trash still sends the move from Kos to Kos and drops the cached
  // rows.
  struct Row {
    std::string action;
    std::string folder;  // of the refs
    std::string call;    // asked of the server
    bool cache_left;     // the group's rows stay cached
    bool seen, flagged;  // of the first row when it stays
  } rows_[] = {
      {"seen", "INBOX", "store INBOX 1,2,1 +\\Seen", true, true, false},
      {"unseen", "INBOX", "store INBOX 1,2,1 -\\Seen", true, false, false},
      {"flag", "INBOX", "store INBOX 1,2,1 +\\Flagged", true, false, true},
      {"unflag", "INBOX", "store INBOX 1,2,1 -\\Flagged", true, false, false},
      {"delete", "INBOX", "delete INBOX 1,2,1", false, false, false},
      {"junk", "INBOX", "move INBOX 1,2,1 -> Spam", false, false, false},
      {"junk", "Spam", "", true, false, false},  // already there: nothing moved, still counted
      {"trash", "Kos", "move Kos 1,2,1 -> Kos", false, false, false},
      {"archive", "INBOX", "move INBOX 1,2,1 -> Archiv", false, false, false},
      {"inbox", "Spam", "move Spam 1,2,1 -> INBOX", false, false, false},
      {"inbox", "INBOX", "", true, false, false},
  };
  for (const Row& r : rows_) {
    fake.calls.clear();
    // Filled again for every row of the table, since the delete and move actions before it took
    // the rows out.
    cache(a.id, r.folder, {1, 2});
    // Uid 1 is given twice on purpose: the server gets "1,2,1" in one command, and the answer
    // counts the three refs, not the two messages.
    std::vector<MessageRef> refs = {{a.id, r.folder, 1}, {a.id, r.folder, 2}, {a.id, r.folder, 1}};
    auto n = bulk(store, fake, refs, r.action, targets);
    ASSERT_TRUE(n) << r.action << ": " << error_of(n);
    EXPECT_EQ(*n, 3u) << r.action;
    EXPECT_EQ(fake.calls, r.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.call}) << r.action;
    auto left = rows(a.id, r.folder);
    EXPECT_EQ(left.size(), r.cache_left ? 2u : 0u) << r.action;
    if (r.cache_left && !left.empty()) {
      EXPECT_EQ(left[1].seen, r.seen) << r.action;
      EXPECT_EQ(left[1].flagged, r.flagged) << r.action;
    }
    // The body must share the fate of its header row: kept with it, or removed with it.
    EXPECT_EQ(body_get(store, a.id, r.folder, 1)->has_value(), r.cache_left) << r.action;
  }
}

// The cache cannot be written (a full disk): what the server did is what the action
// answers; the rows it still lists go at the folder's next sync.
TEST_F(MessageActions, WhatTheServerDidStandsWhenTheCacheCannotBeWritten) {
  Account a = add("a@x");
  Targets targets = {{a.id + ":Archive", "Archiv"}};
  cache(a.id, "INBOX", {1, 2, 3, 4, 5, 6, 7, 8});
  // SQLite then refuses writes on this connection but still reads, so the account is found and
  // only the cache update fails. The rows must be cached before this.
  ASSERT_TRUE(store.lock()->exec_batch("PRAGMA query_only=1"));
  std::vector<MessageRef> thread;
  for (uint32_t u = 1; u <= 6; ++u) thread.push_back({a.id, "INBOX", u});
  auto archived = bulk(store, fake, thread, "archive", targets);
  EXPECT_EQ(error_of(archived), "");
  EXPECT_EQ(archived.value_or(0), 6u);
  Status moved = move_message(store, fake, a.id, "INBOX", 7, "Archiv");
  EXPECT_TRUE(moved) << core_error_display(moved.error());
  Status read = set_seen(store, fake, a.id, "INBOX", 8, true);
  EXPECT_TRUE(read) << core_error_display(read.error());
  // The last of the four actions, each using uids or a folder state of its own, so that every one
  // has cached rows it would have to change.
  auto emptied = empty_folder(store, fake, a.id, "INBOX", true, std::nullopt);
  EXPECT_TRUE(emptied) << error_of(emptied);
  ASSERT_TRUE(store.lock()->exec_batch("PRAGMA query_only=0"));
  // Each action appears once: a failed cache write neither repeats the server command nor stops
  // the action.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"move INBOX 1,2,3,4,5,6 -> Archiv", "move INBOX 7 -> Archiv",
                                                  "seen INBOX 8 on", "empty INBOX for good"}));
}

TEST_F(MessageActions, WithoutTargetsJunkAndTrashFindOrMakeTheirFolderAndArchiveFails) {
  Account a = add("jana@example.test");
  // No folder has the Trash role, so junk can be found by its role while trash cannot.
  fake.folders = {testing::folder("INBOX", "INBOX", "INBOX"), testing::folder("Nevyziadana", "Nevyžiadaná", "Junk")};
  std::vector<MessageRef> refs = {{a.id, "INBOX", 7}};
  ASSERT_TRUE(bulk(store, fake, refs, "junk", {}));
  // The only target belongs to another account id, so it is not used and the folder is created
  // instead.
  ASSERT_TRUE(bulk(store, fake, refs, "trash", {{"ine:Trash", "Iny"}}));
  // Junk lists the folders and moves to the server's name, not the displayed one with accents.
  // Trash goes straight to creating its folder, without a list.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"list", "move INBOX 7 -> Nevyziadana", "create Trash",
                                                  "move INBOX 7 -> Trash"}));
  // Archive has no fallback: without a target it is an error that names the account by its
  // address.
  EXPECT_EQ(error_of(bulk(store, fake, refs, "archive", {})),
            error_kind_filled(ErrorId::NoArchive, {"jana@example.test"}));
}

TEST_F(MessageActions, EmptyRefsUnknownWordsAndTheFirstFailureEndIt) {
  Account a = add("a@x");
  Account b = add("b@x");
  // With no refs the action word is not even checked: "ine" is unknown, yet the answer is 0 and
  // not an error.
  EXPECT_EQ(*bulk(store, fake, {}, "ine", {}), 0u);
  EXPECT_TRUE(fake.calls.empty());
  std::vector<MessageRef> refs = {{a.id, "INBOX", 1}};
  // Action words are matched with their case, so "Seen" is not "seen".
  EXPECT_EQ(error_of(bulk(store, fake, refs, "Seen", {})), error_kind_text(ErrorId::UnknownAction));
  std::vector<MessageRef> nobody = {{"nikto", "INBOX", 1}};
  // Both the account and the word are wrong here; the missing account is the one reported.
  EXPECT_EQ(error_of(bulk(store, fake, nobody, "ine", {})), error_kind_text(ErrorId::AccountMissing));

  // The second group (in account order) fails: the first stays done, on the server and in the cache.
  const Account& first = a.id < b.id ? a : b;
  const Account& second = a.id < b.id ? b : a;
  cache(first.id, "INBOX", {1});
  cache(second.id, "INBOX", {1});
  fake.calls.clear();
  struct FailSecond : testing::FakeMailServer {
    int stores = 0;
    Status store_flag(const Account& acc, std::string_view f, std::span<const uint32_t> u, std::string_view flag,
                      bool add) override {
      // The second call fails without reaching the base class, so the first group has already been
      // stored when the error comes.
      if (++stores == 2) return fail(imap_error("NO zlyhalo"));
      return FakeMailServer::store_flag(acc, f, u, flag, add);
    }
  } failing;
    // Given in reverse, so the result below also shows that the order comes from the grouping and
    // not from the refs.
    std::vector<MessageRef> both = {{second.id, "INBOX", 1}, {first.id, "INBOX", 1}};
  EXPECT_EQ(error_of(bulk(store, failing, both, "seen", {})), "IMAP: NO zlyhalo");
  EXPECT_TRUE(rows(first.id, "INBOX")[0].seen);
  EXPECT_FALSE(rows(second.id, "INBOX")[0].seen);
}

TEST_F(MessageActions, EmptyFolderForGoodOrIntoTrashAndNeverIntoItself) {
  Account a = add("a@x");
  fake.exists = 4;
  cache(a.id, "Kos", {1, 2});
  // The answer is the server's count of 4, not the 2 cached rows. Folder and trash are the same
  // here, which matters only when messages are moved.
  EXPECT_EQ(*empty_folder(store, fake, a.id, "Kos", true, "Kos"), 4u);  // for good: trash is not used
  EXPECT_TRUE(rows(a.id, "Kos").empty());
  EXPECT_FALSE(body_get(store, a.id, "Kos", 1)->has_value());
  EXPECT_EQ(*empty_folder(store, fake, a.id, "INBOX", false, "Kos"), 4u);
  EXPECT_EQ(*empty_folder(store, fake, a.id, "INBOX", false, std::nullopt), 4u);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"empty Kos for good", "empty INBOX -> Kos", "create Trash",
                                                  "empty INBOX -> Trash"}));

  fake.calls.clear();
  EXPECT_EQ(error_of(empty_folder(store, fake, a.id, "Kos", false, "Kos")),
            error_kind_filled(ErrorId::EmptyIntoItself, {"Kos"}));
  // Without a given trash the target would be "Trash", so this is refused too, before the folder
  // is created.
  EXPECT_EQ(error_of(empty_folder(store, fake, a.id, "Trash", false, std::nullopt)),
            error_kind_filled(ErrorId::EmptyIntoItself, {"Trash"}));
  // "Ko&AWE-" is "Koš" in IMAP's modified UTF-7: AWE decodes to 0x0161, the letter š. The two
  // spellings must count as one folder, or it would be emptied into itself.
  EXPECT_EQ(error_of(empty_folder(store, fake, a.id, "Ko&AWE-", false, "Koš")),
            error_kind_filled(ErrorId::EmptyIntoItself, {"Koš"}));
  // INBOX is one folder in any letter case, as IMAP defines it.
  EXPECT_EQ(error_of(empty_folder(store, fake, a.id, "INBOX", false, "inbox")),
            error_kind_filled(ErrorId::EmptyIntoItself, {"INBOX"}));
  // The four refusals above come before any command, so nothing was listed, created or emptied.
  EXPECT_TRUE(fake.calls.empty());

  // A server failure leaves the cache as it was.
  cache(a.id, "INBOX", {3});
  fake.failures["empty"] = "BYE";
  EXPECT_EQ(error_of(empty_folder(store, fake, a.id, "INBOX", false, "Kos")), "IMAP: BYE");
  EXPECT_EQ(rows(a.id, "INBOX").size(), 1u);
  // The "empty" failure is still set, but the account is looked up first, so its absence is what
  // is reported.
  EXPECT_EQ(error_of(empty_folder(store, fake, "nikto", "INBOX", true, std::nullopt)),
            error_kind_text(ErrorId::AccountMissing));
}

}  // namespace
}  // namespace tarvion
