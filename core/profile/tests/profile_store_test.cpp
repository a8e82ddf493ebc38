/*
 * Exercises the stored settings document against a SQLite store in a temporary directory: stamped
 * and unstamped saves, the setting-aside of damaged text, the front end's save with and without a
 * sync exchange, and concurrent back-end changes. The fixture opens a store for each test. Its
 * put_ helpers write rows directly, past the code under test, and stored() reads the raw text
 * back, so both ends of a save or load can be checked apart from it. Error messages are compared
 * word for word, so a change of their Slovak wording breaks tests here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/temp_dir.hpp"
#include "base/json_write.hpp"
#include "profile/profile_save.hpp"
#include "profile/profile_store.hpp"
#include "profile/profile_set_aside.hpp"
#include "store/device_settings.hpp"

namespace {

using tarvion::Profile;
using tarvion::Store;
namespace tj = tarvion::json;

class ProfileStore : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = tarvion::open_store(dir_ / "tarvion.sqlite");
    ASSERT_TRUE(s) << tarvion::core_error_display(s.error());
    store_ = std::move(*s);
  }

  // ASSERT_TRUE returns from the function it stands in, which must be void; after a failure here
  // the calling test still goes on.
  void put_row(const std::string& sql) { ASSERT_TRUE(store_.lock()->exec_batch(sql)); }
  void put_text(const std::string& json) {
    ASSERT_TRUE(store_.lock()->execute("INSERT OR REPLACE INTO profile (id, json) VALUES (1, ?1)", json));
  }
  void put_sync(const std::string& value) {
    auto lock = store_.lock();
    // Creates the table when it is missing, so the raw insert works even before a device setting
    // was written.
    ASSERT_TRUE(lock->exec_batch("CREATE TABLE IF NOT EXISTS device_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
    ASSERT_TRUE(lock->execute("INSERT OR REPLACE INTO device_settings (key, value) VALUES ('sync', ?1)", value));
  }
  std::string stored() {
    auto lock = store_.lock();
    auto st = lock->prepare("SELECT json FROM profile WHERE id = 1");
    EXPECT_TRUE(st);
    auto row = st->step();
    // A missing row and a failed step both give "(none)", which is not valid JSON and so cannot be
    // mistaken for a sound document.
    return row && *row ? st->text(0) : "(none)";
  }
  static std::string golden() {
    // The build has to define TARVION_SOURCE_DIR. A file that cannot be opened gives an empty
    // text, and the comparison with it then fails.
    std::ifstream in(std::string(TARVION_SOURCE_DIR) + "/core/profile/tests/data/default_profile.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The front end's save of a whole document, as the set_profile command hands it over.
  tarvion::Result<Profile> save(const std::string& doc, const tarvion::SyncRunner& sync = {}) {
    auto p = tarvion::profile_from_json(doc);
    EXPECT_TRUE(p) << doc;
    return tarvion::save_front_end_profile(store_, *p, std::nullopt, sync);
  }
  static std::string shown(const tarvion::CoreError& e) { return tarvion::core_error_display(e); }
  // Only for a store whose load must fail, because error() is taken without a check.
  static std::string shown_load(const Store& s) { return shown(tarvion::load_profile(s).error()); }

  // Declared before store_, so it is destroyed after it: the database is closed while its
  // directory still exists.
  tarvion::testing::TempDir dir_{"profile"};
  Store store_;
};

// A time with the offset written as +00:00, not Z, and a fraction of no, 3, 6 or 9 digits.
// regex_match wants the whole text to fit, not a part of it.
const std::regex kStamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");

TEST_F(ProfileStore, NothingStoredAnswersTheBuiltInDocumentAndWritesNothing) {
  EXPECT_EQ(tarvion::serialize_profile_response(tarvion::load_profile(store_).value()), golden());
  EXPECT_EQ(stored(), "(none)");
}

TEST_F(ProfileStore, SaveStampsACopyAndSaveJsonKeepsTheStamp) {
  Profile p = tarvion::default_profile();
  // A year far ahead cannot be the time of this save, so a stamp that was not replaced is noticed
  // below.
  p.updated_at = "2999-01-01T00:00:00+00:00";
  ASSERT_TRUE(tarvion::save_profile(store_, p));
  EXPECT_EQ(p.updated_at, "2999-01-01T00:00:00+00:00");  // the caller's record is untouched
  auto loaded = tarvion::load_profile(store_);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(std::regex_match(loaded->updated_at, kStamp)) << loaded->updated_at;
  // Stamps begin with the year, so comparing them as text is enough to show a year before 2999.
  EXPECT_LT(loaded->updated_at, "2999");

  p.updated_at = "";
  // With the stamp cleared, the stored text must equal the golden file byte for byte, which shows
  // that this save adds no stamp of its own.
  ASSERT_TRUE(tarvion::save_profile_json(store_, p));
  EXPECT_EQ(stored(), golden());
}

TEST_F(ProfileStore, DamagedDocumentFailsEveryLoadUntilReplaced) {
  // A missing required member, text after the end, no text at all, and a member given twice.
  // Columns count from 1: in the second row the object fills columns 1 to 13, the space is 14 and
  // the stray x is 15.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"{}", "chýba pole „version“ (riadok 1, stĺpec 2)"},
      {"{\"version\":1} x", "nadbytočný obsah za koncom (riadok 1, stĺpec 15)"},
      {"", "text sa skončil skôr, ako prišla hodnota (riadok 1, stĺpec 0)"},
      {"{\"version\":1,\"version\":2}", "pole „version“ je v objekte dvakrát (riadok 1, stĺpec 22)"},
  };
  for (const auto& [text, error] : rows) {
    put_text(text);
    auto p = tarvion::load_profile(store_);
    ASSERT_FALSE(p) << text;
    EXPECT_EQ(p.error().kind, tarvion::CoreErrorKind::Other);
    // Said in Slovak, the reader's own words kept in brackets.
    EXPECT_EQ(tarvion::core_error_display(p.error()),
              "uložené nastavenia sú poškodené a nedajú sa prečítať; pri ďalšom uložení sa odložia bokom "
              "(„" +
                  error + "“) — skontroluj nastavenia a ulož ich znova");
      }
  // A BLOB in the column: load_profile checks the column type before the content, so the message
  // speaks of binary data and not of a JSON error.
  put_row("UPDATE profile SET json = x'7b7d' WHERE id = 1");
  EXPECT_EQ(shown_load(store_),
            "uložené nastavenia sú poškodené a nedajú sa prečítať; pri ďalšom uložení sa odložia "
            "bokom („v stĺpci „json“ nie je text, ale binárne dáta“) — skontroluj nastavenia a ulož ich znova");

  // set_profile never loads first, so it repairs the row.
  auto answer = save("{\"version\":3}");
  ASSERT_TRUE(answer) << shown(answer.error());
  // Version 3 can only come from the saved document, since the built-in one has version 1.
  EXPECT_EQ(tarvion::load_profile(store_)->version, 3u);
}

// A damaged document is copied aside, with its time, before anything replaces it: the
// front end's whole-document save and a back-end change alike.
TEST_F(ProfileStore, ADamagedDocumentIsKeptAsideBeforeItIsReplaced) {
  // Valid UTF-8 but broken JSON, so it is the parse in damaged_text that finds the damage, not the
  // check of the bytes.
  const std::string damaged = "{\"version\":3,\"ucty\": [pokazené";
  put_text(damaged);
  auto answer = save("{\"version\":3}");
  ASSERT_TRUE(answer) << shown(answer.error());
  auto kept = tarvion::device_setting_get(store_, "profile_poskodeny");
  ASSERT_TRUE(kept && *kept);
  EXPECT_EQ(**kept, damaged);
  auto when = tarvion::device_setting_get(store_, "profile_poskodeny_cas");
  ASSERT_TRUE(when && *when);
  EXPECT_TRUE(std::regex_match(**when, kStamp)) << **when;
  // A sound document replaced later is not kept: the damaged copy stays as it was.
  ASSERT_TRUE(tarvion::save_profile(store_, tarvion::default_profile()));
  EXPECT_EQ(**tarvion::device_setting_get(store_, "profile_poskodeny"), damaged);
}

// The moment of a setting-aside is answered once, for the page to say; the next one is
// news again.
TEST_F(ProfileStore, TheSettingAsideIsToldOnce) {
  auto told = [&] {
    auto t = tarvion::take_set_aside_notice(store_);
    EXPECT_TRUE(t) << (t ? "" : shown(t.error()));
    // An error becomes the text "chyba", which equals neither an absent answer nor a time, so the
    // comparison below fails too.
    return t ? *t : std::optional<std::string>("chyba");
  };
  EXPECT_EQ(told(), std::nullopt);
  put_text("{pokazené");
  ASSERT_TRUE(save("{\"version\":3}"));
  const auto first = told();
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::regex_match(*first, kStamp)) << *first;
  // The call before recorded the moment as told, so the same moment is not answered again.
  EXPECT_EQ(told(), std::nullopt);
  // Another moment is written directly, without a second damaged document; it surely differs from
  // the first, and that difference is all that makes it news.
  ASSERT_TRUE(tarvion::device_setting_set(store_, "profile_poskodeny_cas", "2999-01-01T00:00:00+00:00"));
  EXPECT_EQ(told(), "2999-01-01T00:00:00+00:00");
  EXPECT_EQ(told(), std::nullopt);
}

TEST_F(ProfileStore, SetProfileAnswersTheStoredDocumentWithTheSaveTime) {
  auto answer = save("{\"version\":1,\"updated_at\":\"2999-01-01T00:00:00+00:00\",\"default_account\":\"a@b.sk\"}");
  ASSERT_TRUE(answer) << shown(answer.error());
  auto p = answer;
  EXPECT_EQ(p->default_account, "a@b.sk");
  EXPECT_TRUE(std::regex_match(p->updated_at, kStamp)) << p->updated_at;
  // Equal texts show that the answer carries the stamp of the save and not the one that came with
  // the document.
  EXPECT_EQ(tarvion::serialize_profile_response(*answer), stored());
}

TEST_F(ProfileStore, SetProfileRunsOneSyncOnlyWhenSyncIsConfigured) {
  int runs = 0;
  tarvion::SyncConfig seen;
  // Plays the exchange: it counts its runs, keeps the configuration it was given and changes the
  // stored document as a pull would. It uses load_profile and save_profile_json, which take only
  // the store's lock; update_profile would take the profile lock as well.
  tarvion::SyncRunner runner = [&](const Store& s, tarvion::SyncConfig cfg) -> tarvion::Result<std::string> {
    ++runs;
    seen = cfg;
    // A pulled copy replaces the stored one, without a new stamp.
    auto p = tarvion::load_profile(s);
    p->default_account = "zo-servera@x.sk";
    EXPECT_TRUE(tarvion::save_profile_json(s, *p));
    return tarvion::fail(tarvion::other_error("server nedostupný"));  // dropped by set_profile
  };
  const std::string doc = "{\"version\":1}";
  ASSERT_TRUE(save(doc, runner));  // no setting at all
  // Sync counts as off for an empty setting, text that is not JSON, a record without the required
  // email, and one that gives url twice.
  for (const std::string off : {"", "nie je json", "{\"url\":\"u\"}", "{\"url\":\"u\",\"email\":\"e\",\"url\":\"v\"}"}) {
    put_sync(off);
    ASSERT_TRUE(save(doc, runner)) << off;
  }
  // One save without the setting and four with an unusable one: five saves and no exchange.
  EXPECT_EQ(runs, 0);

  // A record may also be written as a list in member order, here url and email; the optional
  // members after them keep their initial values, so device is empty.
  put_sync("[\"https://sync.example\",\"ja@x.sk\"]");
  auto answer = save(doc, runner);
  ASSERT_TRUE(answer) << shown(answer.error());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen.email, "ja@x.sk");
  EXPECT_EQ(seen.device, "");
  EXPECT_EQ(answer->default_account, "zo-servera@x.sk");  // the reloaded document
}

TEST_F(ProfileStore, BackEndChangesHoldTheProfileLockSoBothSurvive) {
  constexpr int kEach = 25;
  auto worker = [&](bool rules) {
    for (int i = 0; i < kEach; ++i) {
      auto st = tarvion::update_profile(store_, [&](Profile& p) -> tarvion::Result<bool> {
        // Invites a thread switch between load and save, the very place where a sequence without
        // the lock would lose the other thread's change.
        std::this_thread::yield();
        if (rules) {
          p.rules.push_back({std::to_string(i), "", true, "from", "x", "flag"});
        } else {
          p.groups.push_back({std::to_string(i), "g", ""});
        }
        return true;
      });
      ASSERT_TRUE(st);
    }
  };
  std::thread a(worker, true), b(worker, false);
  a.join();
  b.join();
  auto p = tarvion::load_profile(store_);
  ASSERT_TRUE(p);
  // Two threads with 25 changes each must leave 25 rules and 25 groups; a save built on an
  // outdated load would drop entries and leave fewer.
  EXPECT_EQ(p->rules.size(), static_cast<size_t>(kEach));
  EXPECT_EQ(p->groups.size(), static_cast<size_t>(kEach));

  // A change that reports no change saves nothing.
  std::string before = stored();
  ASSERT_TRUE(tarvion::update_profile(store_, [](Profile&) -> tarvion::Result<bool> { return false; }));
  // A save would put a new stamp into the text, so an equal text shows that the row was not
  // written again.
  EXPECT_EQ(stored(), before);
}

}  // namespace

namespace {

TEST_F(ProfileStore, SetProfileKeepsTheSnoozesTheBackEndRecorded) {
  // The front end loaded its copy before a snooze was recorded (and after another was
  // woken): its save neither loses the new one nor revives the old one.
  Profile stale = tarvion::default_profile();
  stale.snoozes = {{"a@b.sk", "old@x", "INBOX", "s", "f", "2026-01-01T00:00:00+00:00", ""}};
  Profile now = tarvion::default_profile();
  now.snoozes = {{"a@b.sk", "new@x", "INBOX", "s", "f", "2026-02-01T00:00:00+00:00", ""}};
  // save_profile replaces the document whole, snoozes included, so from here on the store holds
  // only new@x.
  ASSERT_TRUE(tarvion::save_profile(store_, now));
  // The front end's own change, which must reach the store although the snoozes of the same copy
  // must not.
  stale.default_account = "z-fronty";
  std::string text;
  tarvion::serialize_profile(stale, text);
  auto answer = save(text);
  ASSERT_TRUE(answer) << shown(answer.error());
  auto p = tarvion::load_profile(store_);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->default_account, "z-fronty");
  ASSERT_EQ(p->snoozes.size(), 1u);
  EXPECT_EQ(p->snoozes[0].message_id, "new@x");
}

}  // namespace
