// The settings sync as the user drives it, where no sync server answers: refusals before
// anything is stored or sent, sync switched off, an unreachable server recorded, and
// set_profile's hook.
#include "sync/sync_control.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "base/json_write.hpp"
#include "profile/profile_save.hpp"
#include "profile/profile_store.hpp"
#include "store/device_settings.hpp"
#include "support/memory_vault.hpp"
#include "support/temp_dir.hpp"
#include "sync/profile_pull.hpp"
#include "sync/sync_server.hpp"
#include "vault/vault.hpp"

namespace tarvion {
namespace {

// The value as the command answers it (its JSON text), or the error's text.
template <class T>
std::string shown(const Result<T>& a) {
  return a ? json::to_text(*a) : "error: " + core_error_display(a.error());
}
// A Status has no value to show, so success reads null, the same text an empty optional gives.
std::string shown(const Status& a) { return a ? "null" : "error: " + core_error_display(a.error()); }

// GoogleTest makes a new fixture for each test, so each starts with its own vault, directory and
// store. Members are destroyed in reverse order, which ends store_ before the directory holding
// its database file.
class SyncControl : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = open_store(dir_ / "tarvion.sqlite");
    ASSERT_TRUE(s);
    store_ = std::move(*s);
  }

  // Nothing means the key was never stored; sync_off leaves an empty text instead, and the tests
  // tell the two apart.
  std::optional<std::string> setting(const std::string& key) { return device_setting_get(store_, key).value(); }
  static SyncSetup setup_args(const std::string& email, const std::string& password,
                              std::optional<std::string> url = std::nullopt) {
    return SyncSetup{email, password, std::move(url), "notebook"};
  }
  // Sync configured against an address where nothing listens.
  void configure_unreachable() {
    // The vault key is "sync:" and the e-mail of the setting, so both lines must name the same
    // address. A failed ASSERT here leaves only this helper, not the calling test.
    ASSERT_TRUE(device_setting_set(store_, "sync", R"({"url":"http://127.0.0.1:1","email":"ja@x.sk","device":"pc"})"));
    ASSERT_TRUE(vault_set("sync:ja@x.sk", "hlavné heslo"));
  }

  testing::MemoryVault vault_;
  testing::TempDir dir_;
  Store store_;
};

TEST_F(SyncControl, SetupRefusesBeforeStoringOrSendingAnything) {
  // Long enough to get past the password check that seven characters fail, so the cases using it
  // are refused for their address alone.
  const std::string eight = "ľščťžýáí";  // 8 characters, 16 bytes
  // The first case breaks two rules and expects the e-mail error, so the e-mail is checked before
  // the password. In the last address localhost:1 is only the user part before the @; the host is
  // sync.example.sk, which may not be reached over plain http.
  struct Case {
    SyncSetup args;
    std::string want;
  } cases[] = {
      {setup_args("bez-zavinaca", "1234567"), std::string(kSyncNeedEmail)},
      {setup_args("ja@x.sk", "1234567"), std::string(kSyncShortPassword)},
      {setup_args("ja@x.sk", ""), std::string(kSyncShortPassword)},
      {setup_args("ja@x.sk", eight, "http://sync.example.sk"), error_kind_text(ErrorId::SyncBadUrl)},
      {setup_args("ja@x.sk", eight, "  http://192.0.2.1:8080/  "), error_kind_text(ErrorId::SyncBadUrl)},
      {setup_args("ja@x.sk", eight, "http://localhost:1@sync.example.sk"), error_kind_text(ErrorId::SyncBadUrl)},
  };
  for (const auto& c : cases) {
    const std::string at = c.args.email + " " + c.args.url.value_or("");
    EXPECT_EQ(shown(sync_setup(store_, c.args)), "error: " + c.want) << at;
    EXPECT_FALSE(vault_get("sync:ja@x.sk")) << at;
    EXPECT_FALSE(setting("sync")) << at;
  }
}

TEST_F(SyncControl, SwitchedOffOrUnreadableSettingMeansOff) {
  // The case without a value has to come first, since nothing in the loop removes the setting
  // again. The last text is valid JSON but lacks the e-mail, which also counts as off.
  for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>(""),
                                           std::optional<std::string>("nie je json"),
                                           std::optional<std::string>(R"({"url":"https://s.sk"})")}) {
    if (value) {
      ASSERT_TRUE(device_setting_set(store_, "sync", *value));
    }
    EXPECT_EQ(shown(load_sync_config(store_)), "null");
    EXPECT_EQ(shown(sync_now(store_)), "error: " + std::string(kSyncOff));
  }
  // Switching off what is already off is no error, and deleting while off succeeds without a
  // password.
  EXPECT_EQ(shown(sync_off(store_)), "null");
  EXPECT_EQ(setting("sync"), "");
  EXPECT_EQ(shown(sync_delete(store_)), "null");
}

TEST_F(SyncControl, OffForgetsThePasswordAndDeleteNeedsIt) {
  configure_unreachable();
  ASSERT_TRUE(vault_remove("sync:ja@x.sk"));
  EXPECT_EQ(shown(sync_delete(store_)), "error: " + std::string(kSyncNoPasswordDelete));
  EXPECT_NE(setting("sync"), "");  // the configuration stays

  // Puts back the password removed above, so that sync_off has one to forget.
  configure_unreachable();
  EXPECT_EQ(shown(sync_off(store_)), "null");
  EXPECT_FALSE(vault_get("sync:ja@x.sk"));
  EXPECT_EQ(setting("sync"), "");
}

TEST_F(SyncControl, AnUnreachableServerIsRecordedAndSetProfileStillAnswersTheDocument) {
  configure_unreachable();
  auto now = sync_now(store_);
  ASSERT_FALSE(now);
  const std::string error = core_error_display(now.error());
  EXPECT_TRUE(error.starts_with("server synchronizácie je nedostupný — ")) << error;
  // libcurl's words only in quotes, after the Slovak sentence.
  EXPECT_TRUE(error.ends_with("“)")) << error;
  EXPECT_EQ(error.find("hlavné heslo"), std::string::npos);  // the password is in no text

  auto status = json::to_value(load_sync_config(store_).value());
  EXPECT_EQ(status["last_result"], "chyba: " + error);
  EXPECT_EQ(status["last_failed"], true);
  EXPECT_TRUE(std::regex_match(status["last_sync"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT.*\+00:00)")));
  EXPECT_EQ(status["email"], "ja@x.sk");

  // set_profile's hook: the save stands, the failed run shows only in the status.
  Profile p = default_profile();
  p.default_account = "acc-1";
  auto answer = set_profile_document(store_, p, run_profile_sync);
  ASSERT_TRUE(answer) << core_error_display(answer.error());
  EXPECT_EQ(answer->default_account, "acc-1");
  auto after = json::to_value(load_sync_config(store_).value());
  // A new time shows that the hook did run and record its own failure. The comparison needs stamps
  // fine enough to differ between two quick runs.
  EXPECT_NE(after["last_sync"], status["last_sync"]);
  EXPECT_TRUE(after["last_result"].get<std::string>().starts_with("chyba: server synchronizácie je nedostupný — "));
}

TEST_F(SyncControl, ARunWithAConfigurationNoLongerStoredDoesNothing) {
  configure_unreachable();
  // The first value() opens the Result, the second the optional inside it. This copy plays a run
  // that read its configuration just before sync was switched off.
  SyncConfig read_before = load_sync_config(store_).value().value();
  ASSERT_EQ(shown(sync_off(store_)), "null");
  auto r = run_profile_sync(store_, read_before);
  ASSERT_FALSE(r);
  EXPECT_EQ(core_error_display(r.error()), kSyncOff);
  EXPECT_EQ(setting("sync"), "");  // still off
  // No device id was made, so the run gave up before that step.
  EXPECT_FALSE(setting("device_id"));
}

TEST_F(SyncControl, MissingPasswordEndsTheRunBeforeTheServer) {
  // The vault holds no password for this address. The error expected is the missing password and
  // not the unreachable server, so the password is looked up before any connection.
  ASSERT_TRUE(device_setting_set(store_, "sync", R"({"url":"http://127.0.0.1:1","email":"ja@x.sk"})"));
  EXPECT_EQ(shown(sync_now(store_)), "error: " + std::string(kSyncNoPassword));
}

TEST_F(SyncControl, DeviceIdIsMadeOnceAndAnEmptyOneReplaced) {
  ASSERT_TRUE(device_setting_set(store_, "device_id", ""));
  auto id = sync_device_id(store_);
  ASSERT_TRUE(id);
  EXPECT_TRUE(std::regex_match(*id, std::regex("[0-9a-f]{16}"))) << *id;
  // The second call has to find the id stored by the first, not draw another.
  EXPECT_EQ(sync_device_id(store_).value_or(""), *id);
  EXPECT_EQ(setting("device_id"), *id);
}

TEST(SyncServerUrl, TrimmedWithoutTrailingSlashesAndHeldToTheRule) {
  // A null want expects the SyncBadUrl text. The first base loses its blanks and three slashes and
  // then gains /v1/profile, while a path such as /api stays in front of it.
  struct Case {
    const char* base;
    const char* want;
  } cases[] = {
      {"  http://127.0.0.1:5///  ", "http://127.0.0.1:5/v1/profile"},
      {"https://sync.example.sk/api/", "https://sync.example.sk/api/v1/profile"},
      {"http://[::1]:80", "http://[::1]:80/v1/profile"},
      {"http://sync.example.sk", nullptr},
      {"https://", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto got = sync_profile_url(c.base);
    EXPECT_EQ(got ? *got : core_error_display(got.error()),
              c.want ? std::string(c.want) : error_kind_text(ErrorId::SyncBadUrl))
        << c.base;
  }
}

}  // namespace
}  // namespace tarvion
