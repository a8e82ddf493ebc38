// Snoozing and returning with the server replaced by the recording fake: what is asked of
// the server, what leaves the cache, and what the settings document holds afterwards.
#include "mail/snooze.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "mail/tests/fake_mail_server.hpp"
#include "profile/profile_lists.hpp"
#include "profile/profile_store.hpp"
#include "store/accounts.hpp"
#include "store/store_messages.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

// The fake, with a hook that runs during the move (another thread's profile save).
struct SnoozeFake : testing::FakeMailServer {
  std::function<void()> during_move;
  Status move_message(const Account& a, std::string_view folder, uint32_t uid, std::string_view target) override {
    if (during_move) during_move();
    return FakeMailServer::move_message(a, folder, uid, target);
  }
};

struct Snoozing : ::testing::Test {
  testing::TempDir tmp{"snooze"};
  Store store = *open_store(tmp.path() / "t.sqlite");
  SnoozeFake fake;
  Account account;

  Snoozing() {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    AccountInput in;
    in.email = "Éva.Nováková@Firma.sk";
    in.password = "tajne";
    account = *account_insert(store, in);
  }
  void cache(uint32_t uid, std::string message_id, std::string from_name = "Jana") {
    MessageSummary m;
    m.uid = uid;
    m.subject = "Porada";
    m.from_name = std::move(from_name);
    m.from_email = "jana@firma.sk";
    m.date = "2024-01-01T00:00:00+00:00";
    m.message_id = std::move(message_id);
    ASSERT_TRUE(upsert_headers(store, account.id, "INBOX", std::span(&m, 1)));
  }
  std::vector<Snooze> snoozes() { return load_profile(store)->snoozes; }
  static UtcTime at() { return {1797364878, 0}; }  // 2026-12-15T20:01:18+00:00
};

TEST_F(Snoozing, MovesForgetsAndRecordsWithTheFoldedAccount) {
  cache(7, "m7@firma.sk", "");
  auto p = snooze_message(store, fake, account.id, "INBOX", 7, "2026-12-24T09:00:00.000+01:00", at);
  ASSERT_TRUE(p) << core_error_display(p.error());
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"create Odlozene", "move INBOX 7 -> Odlozene"}));
  EXPECT_FALSE(*cached_message(store, account.id, "INBOX", 7));
  ASSERT_EQ(p->snoozes.size(), 1u);
  const Snooze& s = p->snoozes[0];
  EXPECT_EQ(s.account, "éva.nováková@firma.sk");
  EXPECT_EQ(s.message_id, "m7@firma.sk");
  EXPECT_EQ(s.folder, "INBOX");
  EXPECT_EQ(s.subject, "Porada");
  EXPECT_EQ(s.from, "jana@firma.sk");
  EXPECT_EQ(s.until, "2026-12-24T08:00:00+00:00");
  EXPECT_EQ(s.created_at, "2026-12-15T20:01:18+00:00");

  // Gone from the cache: a second call cannot find it.
  auto again = snooze_message(store, fake, account.id, "INBOX", 7, "2026-12-24T09:00:00Z", at);
  EXPECT_EQ(core_error_display(again.error()), "správa nie je v cache, obnov priečinok");
}

TEST_F(Snoozing, AResnoozeReplacesTheRecordAndAnOldRowIsFoundByItsKey) {
  cache(1, "m1@x");
  // 5,000 newer messages do not hide the oldest: the row is looked up by its key.
  std::vector<MessageSummary> newer(5000);
  for (uint32_t i = 0; i < newer.size(); ++i) {
    newer[i].uid = 100 + i;
    newer[i].date = "2025-01-01T00:00:00+00:00";
  }
  ASSERT_TRUE(upsert_headers(store, account.id, "INBOX", newer));
  ASSERT_TRUE(snooze_message(store, fake, account.id, "INBOX", 1, "2026-12-24T08:00:00Z", at));
  cache(1, "m1@x");
  auto p = snooze_message(store, fake, account.id, "INBOX", 1, "2026-12-25T08:00:00Z", at);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->snoozes.size(), 1u);
  EXPECT_EQ(p->snoozes[0].until, "2026-12-25T08:00:00+00:00");
}

TEST_F(Snoozing, FailuresChangeNothingLocal) {
  cache(3, "");
  struct Row {
    std::string until;
    std::string failing;  // fake operation that fails
    std::string message_id;  // what the server's copy has
    std::string error;
  } rows[] = {
      {"2026-12-24", "", "x@y",
       "čas: dátum a čas sa nedá prečítať — zadaj ho aj s hodinou a posunom, napríklad 2026-12-24T08:00:00+01:00 "
       "(„premature end of input“)"},
      {"2026-12-24T08:00:00Z", "body", "x@y", "IMAP: nedá sa"},
      {"2026-12-24T08:00:00Z", "", "<>", "správa nemá Message-ID, nedá sa odložiť"},
      {"2026-12-24T08:00:00Z", "create", "x@y", "IMAP: nedá sa"},
      {"2026-12-24T08:00:00Z", "move", "x@y", "IMAP: nedá sa"},
  };
  for (const auto& r : rows) {
    fake.failures.clear();
    if (!r.failing.empty()) fake.failures[r.failing] = "nedá sa";
    fake.body.message_id = r.message_id;
    auto p = snooze_message(store, fake, account.id, "INBOX", 3, r.until, at);
    ASSERT_FALSE(p) << r.error;
    EXPECT_EQ(core_error_display(p.error()), r.error);
    EXPECT_TRUE(*cached_message(store, account.id, "INBOX", 3)) << r.error;
    EXPECT_TRUE(snoozes().empty()) << r.error;
  }
  EXPECT_EQ(core_error_display(snooze_message(store, fake, "nie", "INBOX", 3, "x", at).error()),
            error_kind_text(ErrorId::AccountMissing));
  // Without an id in the cache the server's copy is read once, left unread.
  fake.failures.clear();
  fake.calls.clear();
  fake.body.message_id = "<<id@server>>";
  auto p = snooze_message(store, fake, account.id, "INBOX", 3, "2026-12-24T08:00:00Z", at);
  ASSERT_TRUE(p);
  EXPECT_EQ(fake.calls.front(), "body INBOX 3 peek");
  EXPECT_EQ(p->snoozes.at(0).message_id, "id@server");
}

// An error of the move does not say whether the server moved: a reply it could not read,
// a connection lost after the server did it. The Snooze is written before the move, so a
// message that did reach "Odlozene" is never stranded there without one.
TEST_F(Snoozing, AFailedMoveIsSettledByLookingInTheSnoozeFolder) {
  struct Row {
    const char* name;
    bool there;          // the copy is in "Odlozene" after all
    bool search_fails;   // and whether looking for it fails
    bool answered;       // the command answers the profile
    std::size_t snoozes;
    bool cached;         // the row stays in the cache
  } rows[] = {
      {"moved after all", true, false, true, 1, false},
      {"surely not moved", false, false, false, 0, true},
      {"not known", false, true, false, 1, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(update_profile(store, [](Profile& p) -> Result<bool> {
      p.snoozes.clear();
      return true;
    }));
    cache(8, "m8@x");
    fake.failures = {{"move", "Unable to parse status response"}};
    if (r.search_fails) fake.failures["find_snoozed"] = "Connection Lost";
    fake.snoozed.clear();
    if (r.there) fake.snoozed["m8@x"] = 12;
    std::size_t during = 0;
    fake.during_move = [&] { during = snoozes().size(); };
    auto p = snooze_message(store, fake, account.id, "INBOX", 8, "2026-12-24T08:00:00Z", at);
    EXPECT_EQ(during, 1u) << "recorded before the move";
    EXPECT_EQ(bool(p), r.answered);
    if (!p) {
      EXPECT_EQ(core_error_display(p.error()), "IMAP: Unable to parse status response");
    }
    EXPECT_EQ(snoozes().size(), r.snoozes);
    EXPECT_EQ(bool(*cached_message(store, account.id, "INBOX", 8)), r.cached);
  }
}

TEST_F(Snoozing, ASettingSavedDuringTheMoveIsKept) {
  cache(5, "m5@x");
  fake.during_move = [&] {
    auto p = load_profile(store);
    p->default_account = "ine";
    ASSERT_TRUE(save_profile(store, *p));
  };
  auto p = snooze_message(store, fake, account.id, "INBOX", 5, "2026-12-24T08:00:00Z", at);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->default_account, "ine");
  EXPECT_EQ(p->snoozes.size(), 1u);
}

struct Returning : Snoozing {
  void record(std::string account_text, std::string id, std::string folder) {
    ASSERT_TRUE(update_profile(store, [&](Profile& p) -> Result<bool> {
      p.snoozes.push_back({account_text, id, folder, "Porada", "Jana", "2026-01-01T00:00:00+00:00", ""});
      return true;
    }));
  }
};

TEST_F(Returning, MarksMovesBackAndDropsEveryRecord) {
  record("éva.nováková@firma.sk", "m1@x", "");
  record("ÉVA.NOVÁKOVÁ@firma.sk", "m1@x", "Projekty");
  record("éva.nováková@firma.sk", "M1@x", "");
  fake.snoozed["m1@x"] = 40;
  fake.during_move = [&] {  // a setting saved meanwhile survives the record's removal
    auto p = load_profile(store);
    p->default_account = "ine";
    ASSERT_TRUE(save_profile(store, *p));
  };
  auto back = return_snoozed(store, fake, "Éva.Nováková@firma.sk", "m1@x");
  ASSERT_TRUE(back) << core_error_display(back.error());
  EXPECT_TRUE(*back);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"find_snoozed m1@x", "create Odlozene", "seen Odlozene 40 off",
                                                  "flag Odlozene 40 on", "move Odlozene 40 -> INBOX"}));
  ASSERT_EQ(snoozes().size(), 1u);
  EXPECT_EQ(snoozes()[0].message_id, "M1@x");
  EXPECT_EQ(load_profile(store)->default_account, "ine");
}

TEST_F(Returning, TwoSnoozedCopiesOfOneMessageEachGoBackWhereTheyCame) {
  ASSERT_TRUE(update_profile(store, [&](Profile& p) -> Result<bool> {
    p.snoozes.push_back({"éva.nováková@firma.sk", "d@x", "Kôš", "Porada", "Jana", "2026-01-01T00:00:00+00:00",
                         "2025-12-01T10:00:05+00:00"});
    p.snoozes.push_back({"éva.nováková@firma.sk", "d@x", "", "Porada", "Jana", "2026-01-01T00:00:00+00:00",
                         "2025-12-01T10:00:00+00:00"});
    return true;
  }));
  fake.snoozed_copies["d@x"] = {51, 52};
  auto back = return_snoozed(store, fake, "éva.nováková@firma.sk", "d@x");
  ASSERT_TRUE(back) << core_error_display(back.error());
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"find_snoozed d@x", "create Odlozene", "seen Odlozene 51 off", "flag Odlozene 51 on",
                                                  "move Odlozene 51 -> INBOX", "seen Odlozene 52 off",
                                                  "flag Odlozene 52 on", "move Odlozene 52 -> Kôš"}));
  EXPECT_TRUE(snoozes().empty());
  // A search that could not be made keeps the Snooze and says so.
  record("éva.nováková@firma.sk", "e@x", "");
  fake.failures["find_snoozed"] = "hľadanie zlyhalo";
  EXPECT_FALSE(return_snoozed(store, fake, "éva.nováková@firma.sk", "e@x"));
  EXPECT_EQ(snoozes().size(), 1u);
}

TEST_F(Returning, OutcomesWithoutAMove) {
  record("éva.nováková@firma.sk", "m2@x", "Projekty");
  // No account with the address: false, record kept.
  EXPECT_FALSE(*return_snoozed(store, fake, "eva.novakova@firma.sk", "m2@x"));
  // No record of it: true, nothing asked.
  EXPECT_TRUE(*return_snoozed(store, fake, "éva.nováková@firma.sk", "m3@x"));
  EXPECT_TRUE(fake.calls.empty());
  // A failing move keeps the record, with the flags already changed.
  fake.snoozed["m2@x"] = 9;
  fake.failures["move"] = "nedá sa";
  EXPECT_EQ(core_error_display(return_snoozed(store, fake, "éva.nováková@firma.sk", "m2@x").error()),
            "IMAP: nedá sa");
  EXPECT_EQ(snoozes().size(), 1u);
  EXPECT_EQ(fake.calls.back(), "move Odlozene 9 -> Projekty");
  // No longer in "Odlozene": the record goes, the server is left alone.
  fake.snoozed.clear();
  fake.calls.clear();
  EXPECT_TRUE(*return_snoozed(store, fake, "éva.nováková@firma.sk", "m2@x"));
  EXPECT_EQ(fake.calls, std::vector<std::string>{"find_snoozed m2@x"});
  EXPECT_TRUE(snoozes().empty());
}

// Waking at once what is not snoozed is said, and the server is not asked.
TEST_F(Returning, WakingAnUnknownSnoozeOrAccountIsAnError) {
  record("éva.nováková@firma.sk", "m4@x", "");
  struct Case {
    const char* account;
    const char* message_id;
    std::string error;
  } cases[] = {
      {"éva.nováková@firma.sk", "nikdy@x", error_kind_text(ErrorId::SnoozedMissing)},
      {"eva.novakova@firma.sk", "m4@x", error_kind_text(ErrorId::SnoozedMissing)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message_id);
    auto woken = wake_snoozed(store, fake, c.account, c.message_id);
    ASSERT_FALSE(woken);
    EXPECT_EQ(core_error_display(woken.error()), c.error);
  }
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(snoozes().size(), 1u);
  fake.snoozed["m4@x"] = 3;
  ASSERT_TRUE(wake_snoozed(store, fake, "éva.nováková@firma.sk", "m4@x"));
  EXPECT_TRUE(snoozes().empty());
}

}  // namespace
}  // namespace tarvion
