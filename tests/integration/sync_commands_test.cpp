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
  ASSERT_TRUE(on) << on.error();
  EXPECT_EQ(*on, "odoslané na server");
  auto status = call("sync_status", Json::object());
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)["email"], "jana@priklad.sk");
  EXPECT_EQ(status->dump().find("heslo"), std::string::npos);  // the password is in no answer

  Json changed = *call("get_profile", Json::object());
  changed["default_account"] = "ucet-7";
  const size_t before = stub.requests().size();
  auto saved = call("set_profile", Json{{"profile", changed}});
  ASSERT_TRUE(saved) << saved.error();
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

}  // namespace
}  // namespace tarvion::app
