// The settings sync through the dispatch against the sync-server stand-in: switched on
// with sync_setup, a profile saved with set_profile reaches the server in the same call,
// and sync_status reports the outcome.
#include <gtest/gtest.h>

#include "app.hpp"
#include "commands/commands.hpp"
#include "shell/config.hpp"
#include "support/dispatch_call.hpp"
#include "support/dispatch_peers.hpp"
#include "support/memory_vault.hpp"
#include "support/sync_stub.hpp"
#include "support/temp_dir.hpp"
#include "sync/sync_blob.hpp"
#include "sync/sync_keys.hpp"
#include "sync/sync_seal.hpp"
#include "vault/vault.hpp"

namespace tarvion::app {
namespace {

struct SyncThroughDispatch : ::testing::Test {
  testing::TempDir data{"sync-data"};
  testing::SyncStub stub;
  testing::MemoryVault vault;
  App app{shell::build_app_config()};

  void SetUp() override {
    ASSERT_TRUE(stub.ok());
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    app.manage(AppState{*opened});
    register_all_commands(app.commands);
  }

  Answer call(const std::string& cmd, Json args) { return testing::call_command(app, cmd, std::move(args)); }
};

TEST_F(SyncThroughDispatch, SetProfileRunsOneSyncWhenSyncIsOn) {
  // Off: saving sends nothing.
  auto profile = call("get_profile", Json::object());
  ASSERT_TRUE(profile);
  ASSERT_TRUE(call("set_profile", Json{{"profile", *profile}}));
  EXPECT_TRUE(stub.requests().empty());

  auto on = call("sync_setup", Json{{"email", "Jana@Priklad.sk"}, {"password", "dlhé hlavné heslo"},
                                    {"url", stub.url()}, {"device", "notebook"}});
  ASSERT_TRUE(on) << on.error().text;
  EXPECT_EQ(*on, "odoslané na server");
  auto status = call("sync_status", Json::object());
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)["email"], "jana@priklad.sk");
  EXPECT_EQ(status->dump().find("heslo"), std::string::npos);  // the password is in no answer

  Json changed = *call("get_profile", Json::object());
  changed["default_account"] = "ucet-7";
  const size_t before = stub.requests().size();
  auto saved = call("set_profile", Json{{"profile", changed}});
  ASSERT_TRUE(saved) << saved.error().text;
  EXPECT_EQ((*saved)["default_account"], "ucet-7");
  auto seen = stub.requests();
  ASSERT_EQ(seen.size(), before + 2);  // one GET, one PUT
  EXPECT_EQ(seen.back().method, "PUT");

  auto keys = derive_sync_keys("jana@priklad.sk", "dlhé hlavné heslo").value();
  auto copy = read_sync_blob(decrypt_profile_blob(keys, stub.records().at("jana@priklad.sk").blob).value());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->profile.default_account, "ucet-7");
  EXPECT_EQ(copy->profile.updated_at, (*saved)["updated_at"]);
  EXPECT_EQ((*call("sync_status", Json::object()))["last_result"], "odoslané na server");

  EXPECT_EQ(*call("sync_off", Json::object()), nullptr);
  EXPECT_FALSE(vault_get("sync:jana@priklad.sk"));
  EXPECT_EQ(stub.records().count("jana@priklad.sk"), 1u);  // the server's copy stays for the others
}

TEST_F(SyncThroughDispatch, EveryStoredChangeOfTheProfileIsToldOnce) {
  std::vector<std::string> told;
  app.events.add_sink([&](const std::string& name, const std::string& payload) {
    if (name == "tarvion://profil") told.push_back(payload);
  });
  auto count_after = [&](const std::string& cmd, Json args) {
    told.clear();
    auto a = call(cmd, std::move(args));
    EXPECT_TRUE(a) << cmd << ": " << (a ? "" : a.error().text);
    return told.size();
  };
  Json profile = *call("get_profile", Json::object());
  EXPECT_EQ(count_after("get_profile", Json::object()), 0u);
  EXPECT_EQ(count_after("set_profile", Json{{"profile", profile}, {"zmenene", {"appearance"}}}), 1u);
  EXPECT_EQ(told, std::vector<std::string>{"null"});
  EXPECT_EQ(count_after("kabrix_posta_zapnut", Json{{"zapnut", true}}), 1u);
  // A change refused (no such DAV account) stores nothing and tells nothing.
  told.clear();
  EXPECT_FALSE(call("dav_toggle", Json{{"id", "x"}, {"kind", "carddav"}, {"href", "h"}, {"enabled", true}}));
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(count_after("kabrix_pouzivam", Json{{"zapnut", true}}), 1u);
  // A sync that stores a copy: switched on here, then a newer copy pulled from the server.
  EXPECT_EQ(count_after("sync_setup", Json{{"email", "jana@priklad.sk"}, {"password", "dlhé hlavné heslo"},
                                           {"url", stub.url()}, {"device", "notebook"}}),
            1u);
  EXPECT_EQ(count_after("sync_status", Json::object()), 0u);
}

TEST_F(SyncThroughDispatch, ASaveFromTheWindowChangesOnlyTheMembersItNames) {
  Json opened = *call("get_profile", Json::object());
  // Stored by another writer after the window read its copy.
  Json meanwhile = opened;
  meanwhile["signatures"] = Json::array({Json{{"id", "s1"}, {"name", "Zo synchronizácie"}, {"html", "<b>J</b>"}}});
  meanwhile["groups"] = Json::array({Json{{"id", "g1"}, {"name", "Práca"}, {"color", "#1e3a6e"}}});
  ASSERT_TRUE(call("set_profile", Json{{"profile", meanwhile}}));

  Json edited = opened;
  edited["appearance"]["font_size"] = 17;
  auto saved = call("set_profile", Json{{"profile", edited}, {"zmenene", {"appearance"}}});
  ASSERT_TRUE(saved) << saved.error().text;
  EXPECT_EQ((*saved)["appearance"]["font_size"], 17);
  EXPECT_EQ((*saved)["signatures"][0]["name"], "Zo synchronizácie");
  EXPECT_EQ((*saved)["groups"][0]["id"], "g1");

  // The back end's own members are never taken from the window; unknown names are refused.
  Json stale = opened;
  stale["snoozes"] = Json::array({Json{{"account", "a@b.sk"}, {"message_id", "m"}, {"until", "2030-01-01T00:00:00+00:00"}}});
  ASSERT_TRUE(call("set_profile", Json{{"profile", stale}, {"zmenene", {"snoozes", "devices"}}}));
  EXPECT_EQ((*call("get_profile", Json::object()))["snoozes"], Json::array());
  EXPECT_EQ(call("set_profile", Json{{"profile", opened}, {"zmenene", {"motiv"}}}).error().text,
            error_kind_filled(ErrorId::ProfilePartUnknown, {"motiv"}));
  EXPECT_EQ((*call("get_profile", Json::object()))["appearance"]["font_size"], 17);
}

}  // namespace
}  // namespace tarvion::app
