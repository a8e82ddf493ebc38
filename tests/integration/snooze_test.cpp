// Snoozing against a real Dovecot, through the dispatch: the message leaves its folder for
// "Odlozene" and the cache, and a scheduler pass at its time brings it back unread and
// starred; the account's address has a capital non-ASCII letter.
#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app.hpp"
#include "app_calls.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_instance.hpp"
#include "mail/snooze.hpp"
#include "dispatch.hpp"
#include "base/time_parse.hpp"
#include "profile/profile_store.hpp"
#include "scheduler.hpp"
#include "shell/config.hpp"
#include "store/store_messages.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "tarvion/imap/client.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

const char* kMessage =
    "From: Jana Vzorova <jana@example.test>\nTo: tarvion@example.test\nSubject: Porada\n"
    "Date: Mon, 4 Mar 2024 09:00:00 +0000\nMessage-ID: <porada-1@example.test>\n\nO deviatej.\n";

// Common ground for both fixtures: a server seeded from seed, a store under data and an app
// holding that store. The tests act through call(), then check the server with on_server() and the
// local side through store.
struct SnoozeAgainstDovecot : ::testing::Test {
  testing::TempDir data{"snooze-data"};
  testing::TempDir seed{"snooze-seed"};
  std::unique_ptr<testing::Peer> dovecot;
  App app{shell::build_app_config()};
  Store store;
  std::string account;
  std::vector<std::string> events;

  void SetUp() override {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    // S in the Maildir name means seen, so coming back unread is a real change. The temporary
    // stream closes at the end of the statement, before the server is started on the folder.
    std::ofstream(seed.path() / "01.eml:2,S", std::ios::binary) << kMessage;  // read already
    dovecot = std::make_unique<testing::Peer>("dovecot", "'" + seed.path().string() + "'");
    ASSERT_TRUE(dovecot->ok());
    ::setenv("SSL_CERT_FILE", dovecot->get("CA_FILE").c_str(), 1);
    store = *open_store(data.path() / "tarvion.sqlite");
    app.manage(AppState{store});
    register_all_commands(app.commands);
    auto added = call("add_account", Json{{"input",
                                           {{"name", "Éva"},
                                            {"email", "Éva.Tarvion@example.test"},
                                            {"imap_host", "127.0.0.1"},
                                            {"imap_port", dovecot->port("IMAPS_PORT")},
                                            {"imap_security", "tls"},
                                            {"smtp_host", "127.0.0.1"},
                                            {"smtp_port", 1},
                                            {"username", dovecot->get("USER")},
                                            {"password", dovecot->get("PASSWORD")}}}});
    ASSERT_TRUE(added) << added.error().text;
    // The mail commands take this id, while a snooze names its account by the address in lower
    // case.
    account = (*added)["id"];
  }
  void TearDown() override {
    dovecot.reset();
    ::unsetenv("SSL_CERT_FILE");
  }

  Answer call(const std::string& cmd, Json args) { return call_command(app, cmd, std::move(args)); }
  // (count, first message seen, first message flagged) of a folder on the server.
  std::tuple<uint32_t, bool, bool> on_server(const std::string& folder) {
    auto s = dovecot_login(*dovecot);
    EXPECT_TRUE(s);
    auto state = imap::imap_select(*s, folder);
    // A folder that can't be selected counts as empty, so a 0 does not prove that the folder
    // exists. Returning here also avoids fetching 1:* from a folder with no messages.
    if (!state || state->exists == 0) return {0, false, false};
    // Fetching FLAGS alone does not mark the message seen, so looking leaves the state as it was.
    auto r = imap::imap_uid_fetch(*s, "1:*", "(UID FLAGS)");
    bool seen = false, flagged = false;
    if (r && !r->empty()) {
      for (const auto& f : (*r)[0].flags) {
        seen |= f.kind == imap::ImapFlag::Kind::Seen;
        flagged |= f.kind == imap::ImapFlag::Kind::Flagged;
      }
    }
    return {state->exists, seen, flagged};
  }
  // The application's own hooks, but with the clock stopped at now, in seconds, and with events
  // collected in order instead of sent. The emit hook holds this, so the hooks may not outlive the
  // fixture.
  SchedulerHooks hooks(int64_t now) {
    SchedulerHooks h = real_scheduler_hooks(app);
    h.now = [now] { return UtcTime{now, 0}; };
    h.emit = [this](std::string_view name, const json::Value&) -> Status {
      events.emplace_back(name);
      return {};
    };
    return h;
  }
};

TEST_F(SnoozeAgainstDovecot, LeavesForOdlozeneAndReturnsUnreadAndStarredAtItsTime) {
  auto synced = call("sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}});
  ASSERT_TRUE(synced) << synced.error().text;
  ASSERT_EQ(synced->size(), 1u);
  uint32_t uid = (*synced)[0]["uid"];

  auto p = call("snooze", Json{{"accountId", account}, {"folder", "INBOX"}, {"uid", uid},
                               {"until", "2026-12-24T09:00:00.000+01:00"}});
  ASSERT_TRUE(p) << p.error().text;
  ASSERT_EQ((*p)["snoozes"].size(), 1u);
  // É is lowered to é too, which lowering ASCII letters alone would leave.
  EXPECT_EQ((*p)["snoozes"][0]["account"], "éva.tarvion@example.test");
  EXPECT_EQ((*p)["snoozes"][0]["message_id"], "porada-1@example.test");
  // 09:00 at +01:00 is 08:00 UTC; the profile keeps the time in UTC, without the fraction.
  EXPECT_EQ((*p)["snoozes"][0]["until"], "2026-12-24T08:00:00+00:00");
  EXPECT_EQ(std::get<0>(on_server("INBOX")), 0u);
  EXPECT_EQ(std::get<0>(on_server("Odlozene")), 1u);
  EXPECT_FALSE(*cached_message(store, account, "INBOX", uid));

  const int64_t kUntil = *parse_rfc3339_seconds("2026-12-24T08:00:00Z");
  // One second early nothing is due: the pass answers false and the message stays. At exactly
  // kUntil it is due, so the limit is inclusive.
  EXPECT_FALSE(scheduler_pass(store, hooks(kUntil - 1)));
  EXPECT_EQ(std::get<0>(on_server("Odlozene")), 1u);
  EXPECT_TRUE(scheduler_pass(store, hooks(kUntil)));
  // The whole list is compared, so this also shows that the early pass emitted nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"tarvion://odlozene-vratene", "tarvion://planovac"}));
  EXPECT_EQ(on_server("INBOX"), std::make_tuple(1u, false, true));
  EXPECT_EQ(std::get<0>(on_server("Odlozene")), 0u);
  EXPECT_TRUE(load_profile(store)->snoozes.empty());
}

TEST_F(SnoozeAgainstDovecot, WakeBringsItBackAtOnce) {
  auto synced = call("sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}});
  ASSERT_TRUE(synced);
  uint32_t uid = (*synced)[0]["uid"];
  ASSERT_TRUE(call("snooze", Json{{"accountId", account}, {"folder", "INBOX"}, {"uid", uid},
                                  {"until", "2030-01-01T00:00:00Z"}}));
  // Addressed by what the snooze record holds, the lower-case address and the Message-ID without
  // angle brackets, not by account id and UID.
  auto p = call("snooze_wake", Json{{"account", "éva.tarvion@example.test"}, {"messageId", "porada-1@example.test"}});
  ASSERT_TRUE(p) << p.error().text;
  EXPECT_TRUE((*p)["snoozes"].empty());
  EXPECT_EQ(on_server("INBOX"), std::make_tuple(1u, false, true));
  // Nothing left to wake: said, not answered as woken.
  auto again = call("snooze_wake", Json{{"account", "éva.tarvion@example.test"}, {"messageId", "porada-1@example.test"}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, error_kind_text(ErrorId::SnoozedMissing));
}

// Message-IDs that no quoted string of plain characters carries, each through snooze and
// return; and one message whose two copies (INBOX and Trash) were both snoozed.
struct OddIdsAgainstDovecot : SnoozeAgainstDovecot {
  static constexpr const char* kIds[] = {"<a b@example.test>", "<a\"b@example.test>", "<a\\b@example.test>",
                                         "<žltý-kôň@example.test>", "<kom@example.test> (komentár)"};
  void SetUp() override {
    // 01 belongs to the base fixture. The five IDs become 02 to 06 and the pair 07 and 08.
    int n = 2;
    for (const char* id : kIds) seed_message(n++, id);
    seed_message(n++, "<dvojica@example.test>");
    seed_message(n++, "<dvojica@example.test>");
    // Last, because it starts the server on the seed folder, which must be full by then.
    SnoozeAgainstDovecot::SetUp();
  }
  void seed_message(int n, const std::string& id) {
    std::ofstream(seed.path() / ("0" + std::to_string(n) + ".eml:2,S"), std::ios::binary)
        << "From: Jana <jana@example.test>\nTo: tarvion@example.test\nSubject: Správa " << n
        << "\nDate: Mon, 4 Mar 2024 09:00:00 +0000\nMessage-ID: " << id << "\n\nText.\n";
  }
};

TEST_F(OddIdsAgainstDovecot, EveryIdAndBothCopiesGoAndComeBack) {
  // One of the two copies goes to the trash first.
  {
    auto s = dovecot_login(*dovecot);
    ASSERT_TRUE(s);
    ASSERT_TRUE(imap::imap_command(*s, "CREATE Trash"));
    ASSERT_TRUE(imap::imap_select(*s, "INBOX"));
    // Counts on the eight seeded files having UIDs 1 to 8 in name order, which makes 8 the second
    // copy. UID MOVE acts on the selected folder and needs Trash to exist, hence the two commands
    // before it.
    ASSERT_TRUE(imap::imap_command(*s, "UID MOVE 8 Trash"));
  }
  const std::string until = "2026-12-24T08:00:00+00:00";
  size_t snoozed = 0;
  for (const std::string folder : {"INBOX", "Trash"}) {
    auto synced = call("sync_folder", Json{{"accountId", account}, {"folder", folder}});
    ASSERT_TRUE(synced) << synced.error().text;
    for (const auto& row : *synced) {
      // Porada stays as the one message left in INBOX, checked below. Of the seven there now, six
      // are snoozed, and the one in Trash makes seven.
      if (row["subject"] == "Porada") continue;
      auto p = call("snooze", Json{{"accountId", account}, {"folder", folder}, {"uid", row["uid"]}, {"until", until}});
      ASSERT_TRUE(p) << row["subject"] << ": " << p.error().text;
      ++snoozed;
    }
  }
  ASSERT_EQ(snoozed, 7u);
  // The pair shares a Message-ID yet keeps two records, one for each copy.
  ASSERT_EQ(load_profile(store)->snoozes.size(), 7u);
  EXPECT_EQ(std::get<0>(on_server("Odlozene")), 7u);
  EXPECT_EQ(std::get<0>(on_server("INBOX")), 1u);

  EXPECT_TRUE(scheduler_pass(store, hooks(*parse_rfc3339_seconds("2026-12-24T08:00:00Z"))));
  EXPECT_EQ(std::get<0>(on_server("Odlozene")), 0u);
  // Six return beside Porada, 6 + 1 = 7, and the Trash copy goes back to Trash, not to INBOX.
  EXPECT_EQ(std::get<0>(on_server("INBOX")), 7u);
  EXPECT_EQ(std::get<0>(on_server("Trash")), 1u);
  EXPECT_TRUE(load_profile(store)->snoozes.empty());
  // Seven messages give six of these events, so their number is not a count of messages.
  EXPECT_EQ(std::count(events.begin(), events.end(), "tarvion://odlozene-vratene"), 6);
}

}  // namespace
}  // namespace tarvion::app
