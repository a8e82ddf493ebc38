// The settings sync against the sync-server stand-in: two stores acting as two devices
// converge, a rolled-back copy is refused, the server's answers map to their texts, and a
// local save during an exchange survives it.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "base/base64.hpp"
#include "base/time_util.hpp"
#include "base/json_write.hpp"
#include "profile/profile_save.hpp"
#include "profile/profile_look.hpp"
#include "profile/profile_store.hpp"
#include "store/accounts.hpp"
#include "store/device_settings.hpp"
#include "support/memory_vault.hpp"
#include "support/sync_stub.hpp"
#include "tls/tests/tls_fixture.hpp"
#include "support/temp_dir.hpp"
#include "sync/profile_pull.hpp"
#include "sync/sync_blob.hpp"
#include "sync/sync_control.hpp"
#include "sync/sync_keys.hpp"
#include "sync/sync_seal.hpp"
#include "vault/vault.hpp"

namespace tarvion {
namespace {

using testing::StubReply;
using testing::SyncStub;
using Json = nlohmann::json;

const std::string kEmail = "jana@priklad.sk";
const std::string kPassword = "dlhé hlavné heslo";

// The value as the command answers it (its JSON text), or the error's text.
template <class T>
std::string shown(const Result<T>& a) {
  return a ? json::to_text(*a) : "error: " + core_error_display(a.error());
}
std::string shown(const Status& a) { return a ? "null" : "error: " + core_error_display(a.error()); }

struct Device {
  testing::TempDir dir{"sync"};
  Store store;
  Device() { store = open_store(dir / "tarvion.sqlite").value(); }

  Profile profile() const { return load_profile(store).value(); }
  std::vector<Account> accounts() const { return account_list(store).value(); }
  Json status() const { return Json::parse(json::to_text(load_sync_config(store).value())); }
};

Account account(const std::string& id, const std::string& email) {
  return {id, "Práca", email, "imap.priklad.sk", 993, Security::ImplicitTls, "smtp.priklad.sk", 587,
          Security::Starttls, "jana", "#2C62C4", "2026-01-05 10:00:00", "heslo"};
}

class SyncWithServer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(stub_.ok()); }

  std::string setup(Device& d, const std::string& name, const std::string& email = kEmail) {
    SyncSetup args{email, kPassword, "  " + stub_.url() + "/// ", name};
    return shown(sync_setup(d.store, args));
  }
  // The plaintext of the server's copy.
  Blob server_copy() {
    auto keys = derive_sync_keys(kEmail, kPassword).value();
    auto plain = decrypt_profile_blob(keys, stub_.records().at(kEmail).blob).value();
    return read_sync_blob(plain).value();
  }

  // Device `a` sets sync up and then uploads a change ("novy"); the server then offers the
  // first copy again under `stamp` (empty: the stamp of the change).
  void plant_old_copy(Device& a, const std::string& stamp) {
    ASSERT_EQ(setup(a, "pc"), "\"odoslané na server\"");
    const std::string old_blob = stub_.records().at(kEmail).blob;
    Profile p = a.profile();
    p.default_account = "novy";
    ASSERT_TRUE(save_profile(a.store, p));
    ASSERT_EQ(shown(sync_now(a.store)), "\"odoslané na server\"");
    auto rec = stub_.records().at(kEmail);
    rec.blob = old_blob;
    if (!stamp.empty()) rec.updated_at = stamp;
    stub_.plant(kEmail, rec);
  }

  testing::MemoryVault vault_;
  SyncStub stub_;
};

TEST_F(SyncWithServer, TwoDevicesConvergeAndAccountsArriveOnceWithoutPasswords) {
  Device a, b;
  ASSERT_TRUE(accounts_import(a.store, account("11111111-1111-4111-8111-111111111111", "Jana@Priklad.sk")));
  ASSERT_TRUE(vault_set("11111111-1111-4111-8111-111111111111", "heslo do pošty"));
  Profile pa = a.profile();
  pa.default_account = "11111111-1111-4111-8111-111111111111";
  ASSERT_TRUE(save_profile(a.store, pa));

  EXPECT_EQ(setup(a, "notebook", "  JANA@Priklad.sk "), "\"odoslané na server\"");
  EXPECT_EQ(a.status()["email"], kEmail);
  EXPECT_EQ(a.status()["url"], "  " + stub_.url() + "/// ");  // stored as typed
  EXPECT_EQ(a.status()["last_result"], "odoslané na server");

  // What travelled: the token and the sealed copy, never the password or the content.
  for (const auto& r : stub_.requests()) {
    EXPECT_EQ(r.path, "/v1/profile");
    EXPECT_EQ(r.headers.at("x-tarvion-email"), kEmail);
    EXPECT_EQ(r.headers.at("user-agent"), "Tarvion/0.2");
    EXPECT_EQ(r.headers.at("authorization").size(), std::string("Bearer ").size() + 43);
    for (const std::string& secret : {kPassword, std::string("heslo do pošty"), std::string("imap.priklad.sk")}) {
      EXPECT_EQ(r.body.find(secret), std::string::npos);
      for (const auto& [k, v] : r.headers) EXPECT_EQ(v.find(secret), std::string::npos) << k;
    }
    if (r.method == "PUT") {
      EXPECT_EQ(r.headers.at("content-type"), "application/json");
      EXPECT_TRUE(r.body.starts_with("{\"blob\":\"")) << r.body;
      EXPECT_NE(r.body.find("\",\"device\":\"notebook\",\"updated_at\":\""), std::string::npos) << r.body;
    }
  }
  Blob up = server_copy();
  EXPECT_EQ(up.profile.default_account, "11111111-1111-4111-8111-111111111111");
  ASSERT_EQ(up.accounts.size(), 1u);
  EXPECT_EQ(stub_.records().at(kEmail).updated_at, a.profile().updated_at);

  // The second device takes the copy, and the account arrives without a password.
  ASSERT_TRUE(accounts_import(b.store, account("22222222-2222-4222-8222-222222222222", "ina@priklad.sk")));
  EXPECT_EQ(setup(b, "stolný"), "\"odoslané na server\"");
  EXPECT_EQ(b.profile().default_account, "11111111-1111-4111-8111-111111111111");
  EXPECT_EQ(b.accounts().size(), 2u);
  EXPECT_EQ(b.profile().devices.size(), 2u);

  // A change on the first device, saved from the front end, runs one sync through
  // set_profile (its copy is newer, so it is uploaded whole) and appears on the second
  // with its next sync; the second device's entry comes back with it.
  Profile changed = a.profile();
  changed.default_account = "22222222-2222-4222-8222-222222222222";
  ASSERT_TRUE(set_profile_document(a.store, changed, run_profile_sync));
  EXPECT_EQ(a.status()["last_result"], "odoslané na server");
  EXPECT_EQ(server_copy().profile.default_account, "22222222-2222-4222-8222-222222222222");
  EXPECT_EQ(shown(sync_now(a.store)), "\"rovnaké\"");

  EXPECT_EQ(shown(sync_now(b.store)), "\"stiahnuté zo servera\"");
  EXPECT_EQ(b.profile().default_account, "22222222-2222-4222-8222-222222222222");
  EXPECT_EQ(server_copy().profile.devices.size(), 2u);
  EXPECT_EQ(shown(sync_now(a.store)), "\"stiahnuté zo servera\"");
  EXPECT_EQ(a.accounts().size(), 2u);  // b's account came over
  EXPECT_EQ(a.profile().devices.size(), 2u);
  EXPECT_EQ(shown(sync_now(b.store)), "\"rovnaké\"");
  EXPECT_EQ(shown(sync_now(a.store)), "\"rovnaké\"");
  EXPECT_EQ(b.accounts().size(), 2u);  // imported once, however often it syncs
  EXPECT_EQ(a.accounts().size(), 2u);
  EXPECT_FALSE(vault_get("22222222-2222-4222-8222-222222222222"));
  EXPECT_EQ(a.profile().updated_at, b.profile().updated_at);
}

TEST_F(SyncWithServer, TheAnswerSavedFromTheFrontEndIsStampedNewerThanTheServersCopy) {
  Device a;
  ASSERT_EQ(setup(a, "pc"), "\"odoslané na server\"");
  Profile p = a.profile();
  p.default_account = "x";
  auto answer = set_profile_document(a.store, p, run_profile_sync);
  ASSERT_TRUE(answer) << core_error_display(answer.error());
  EXPECT_EQ(a.status()["last_result"], "odoslané na server");
  EXPECT_EQ(server_copy().profile.default_account, "x");
}

TEST_F(SyncWithServer, ARolledBackCopyIsRefusedAndNothingChanges) {
  Device a;
  ASSERT_NO_FATAL_FAILURE(plant_old_copy(a, "9999-01-01T00:00:00+00:00"));
  const std::string local = a.profile().updated_at;
  EXPECT_EQ(shown(sync_now(a.store)), "error: " + std::string(kSyncRollback));
  EXPECT_EQ(a.profile().default_account, "novy");
  EXPECT_EQ(a.profile().updated_at, local);
  EXPECT_EQ(a.status()["last_result"], "chyba: " + std::string(kSyncRollback));
}

// A device joining checks the copy before it takes anything of it: an old copy offered
// under a newer stamp changes nothing here and leaves sync off.
TEST_F(SyncWithServer, ARolledBackCopyIsRefusedAtJoinBeforeAnythingIsApplied) {
  Device a, b;
  ASSERT_NO_FATAL_FAILURE(plant_old_copy(a, ""));

  Profile mine = b.profile();
  mine.appearance.font_size = 17;
  ASSERT_TRUE(save_profile(b.store, mine));
  const std::string before = json::to_text(b.profile());
  const size_t requests = stub_.requests().size();
  EXPECT_EQ(setup(b, "stolný"), "error: " + std::string(kSyncRollback));
  EXPECT_EQ(json::to_text(b.profile()), before);
  EXPECT_EQ(shown(load_sync_config(b.store)), "null");
  for (size_t i = requests; i < stub_.requests().size(); ++i) EXPECT_EQ(stub_.requests()[i].method, "GET");
}

TEST_F(SyncWithServer, ServerAnswersAndTheirTexts) {
  Device a;
  ASSERT_EQ(setup(a, "pc"), "\"odoslané na server\"");
  const std::string long_body(1000, 'x');
  struct Case {
    std::vector<StubReply> replies;
    std::string want;
  } cases[] = {
      {{{.method = "GET", .path = "/v1/profile", .status = 500, .raw = long_body, .times = 1}},
       "server synchronizácie odpovedal chybou 500 — skús to znova neskôr; ak sa to opakuje, obráť sa na správcu "
       "servera („" +
           long_body.substr(0, 160) + "“)"},
      {{{.method = "GET", .path = "/v1/profile", .status = 401, .body = Json::object(), .times = 1}},
       "server odmietol hlavné heslo"},
      {{{.method = "GET", .path = "/v1/profile", .status = 200, .raw = "", .times = 1}},
       "odpoveď servera nemá tvar, aký Tarvion čaká: text sa skončil skôr, ako prišla hodnota (riadok 1, stĺpec 0)"},
      {{{.method = "GET", .path = "/v1/profile", .status = 200, .body = Json{{"updated_at", "1"}}, .times = 1}},
       "odpoveď servera nemá tvar, aký Tarvion čaká: chýba pole „blob“"},
      {{{.method = "GET", .path = "/v1/profile", .status = 404, .body = Json::object(), .times = 1},
        {.method = "PUT", .path = "/v1/profile", .status = 409, .body = Json::object(), .times = 1}},
       "na serveri je novší profil"},
      {{{.method = "GET", .path = "/v1/profile", .status = 404, .body = Json::object(), .times = 1},
        {.method = "PUT", .path = "/v1/profile", .status = 401, .raw = "zlý token", .times = 1}},
       "server synchronizácie odpovedal chybou 401 — skús to znova neskôr; ak sa to opakuje, obráť sa na správcu "
       "servera („zlý token“)"},
  };
  for (const auto& c : cases) {
    for (const auto& r : c.replies) stub_.reply(r);
    auto got = shown(sync_now(a.store));
    EXPECT_TRUE(got.starts_with("error: " + c.want)) << got;
    EXPECT_EQ(a.status()["last_result"], "chyba: " + got.substr(7));
  }
}

TEST_F(SyncWithServer, EqualStampsAndAnUnchangedEntrySendNothing) {
  Device a;
  ASSERT_EQ(setup(a, "pc"), "\"odoslané na server\"");
  stub_.reset();
  auto rec_before = a.profile().updated_at;
  ASSERT_TRUE(vault_set("sync:" + kEmail, kPassword));
  // The stand-in forgot its record with the reset: plant what a had uploaded.
  auto keys = derive_sync_keys(kEmail, kPassword).value();
  auto blob = encrypt_profile_blob(keys, build_sync_blob(a.profile(), a.accounts())).value();
  stub_.plant(kEmail, {keys.token, rec_before, blob, "pc"});
  EXPECT_EQ(shown(sync_now(a.store)), "\"rovnaké\"");
  auto seen = stub_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(a.profile().updated_at, rec_before);
}

TEST_F(SyncWithServer, DeleteWith404SwitchesOffAndWith500ChangesNothing) {
  Device a;
  ASSERT_EQ(setup(a, "pc"), "\"odoslané na server\"");
  stub_.reply({.method = "DELETE", .path = "/v1/profile", .status = 500, .raw = "porucha", .times = 1});
  EXPECT_EQ(shown(sync_delete(a.store)),
            "error: server synchronizácie odpovedal chybou 500 — skús to znova neskôr; ak sa to opakuje, obráť sa na "
            "správcu servera („porucha“)");
  EXPECT_EQ(a.status()["email"], kEmail);
  EXPECT_TRUE(vault_get("sync:" + kEmail));
  EXPECT_EQ(stub_.records().count(kEmail), 1u);

  EXPECT_EQ(shown(sync_delete(a.store)), "null");  // removes the copy
  EXPECT_EQ(stub_.records().count(kEmail), 0u);
  EXPECT_EQ(shown(load_sync_config(a.store)), "null");
  EXPECT_FALSE(vault_get("sync:" + kEmail));

  ASSERT_EQ(setup(a, "pc"), "\"odoslané na server\"");
  stub_.reply({.method = "DELETE", .path = "/v1/profile", .status = 404, .body = Json::object(), .times = 1});
  EXPECT_EQ(shown(sync_delete(a.store)), "null");
  EXPECT_EQ(shown(load_sync_config(a.store)), "null");
  EXPECT_FALSE(vault_get("sync:" + kEmail));
}

TEST_F(SyncWithServer, AWrongPasswordOnASecondDeviceIsTheProbesErrorAndLeavesSyncOff) {
  Device a, b;
  ASSERT_EQ(setup(a, "pc"), "\"odoslané na server\"");
  SyncSetup args{kEmail, "iné heslo 123", stub_.url(), std::nullopt};
  EXPECT_EQ(shown(sync_setup(b.store, args)), "error: server odmietol hlavné heslo");
  EXPECT_EQ(shown(load_sync_config(b.store)), "null");
  EXPECT_EQ(vault_get("sync:" + kEmail).value_or(""), "iné heslo 123");  // kept for the next attempt
}

TEST_F(SyncWithServer, ALocalSaveDuringTheExchangeIsNotOverwritten) {
  Device a;
  ASSERT_EQ(setup(a, "pc"), "\"odoslané na server\"");
  // The GET is held at the stub until a back-end change has been saved behind it.
  const size_t before = stub_.requests().size();
  stub_.reply({.method = "GET", .path = "/v1/profile", .status = 404, .body = Json::object(), .times = 1, .hold = "get"});
  std::thread later([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (stub_.requests().size() == before && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stub_.requests().size(), before + 1);
    EXPECT_TRUE(update_profile(a.store, [](Profile& p) -> Result<bool> {
      p.groups.push_back({"g1", "Rodina", "#ff0000"});
      return true;
    }));
    stub_.open_gate("get");
  });
  EXPECT_EQ(shown(sync_now(a.store)), "\"odoslané na server\"");
  later.join();
  ASSERT_EQ(a.profile().groups.size(), 1u);
  ASSERT_EQ(server_copy().profile.groups.size(), 1u);
  EXPECT_EQ(server_copy().profile.groups[0].name, "Rodina");
}

TEST_F(SyncWithServer, DownloadsKeepTheServersStampOrRenewItForThisDevice) {
  Device b;
  ASSERT_TRUE(device_setting_set(b.store, "device_id", "00112233aabbccdd"));
  ASSERT_TRUE(device_setting_set(b.store, "sync", R"({"url":")" + stub_.url() + R"(","email":")" + kEmail +
                                                      R"(","device":"pc"})"));
  ASSERT_TRUE(vault_set("sync:" + kEmail, kPassword));
  auto keys = derive_sync_keys(kEmail, kPassword).value();
  auto plant = [&](Profile p, const std::string& stamp) {
    stub_.plant(kEmail, {keys.token, stamp, encrypt_profile_blob(keys, build_sync_blob(p, {})).value(), "iný"});
  };

  // A copy without an inner stamp that already lists this device as it is: taken over
  // with the server's stamp, nothing sent back.
  Profile p = default_profile();
  p.default_account = "z";
  p.devices.push_back({"00112233aabbccdd", "pc", std::string(kDevicePlatform), std::string(kSyncAppVersion), ""});
  plant(p, "2026-01-01T00:00:00+00:00");
  EXPECT_EQ(shown(sync_now(b.store)), "\"stiahnuté zo servera\"");
  EXPECT_EQ(b.profile().default_account, "z");
  EXPECT_EQ(b.profile().updated_at, "2026-01-01T00:00:00+00:00");
  EXPECT_NE(b.profile().devices[0].last_sync, "");
  for (const auto& r : stub_.requests()) EXPECT_EQ(r.method, "GET");

  // A copy that does not list this device: the entry is added, stamped and offered; a
  // refused upload does not make the download a failure.
  p.devices.clear();
  p.default_account = "w";
  p.updated_at = "2026-02-01T00:00:00+00:00";
  plant(p, "2026-02-01T00:00:00+00:00");
  stub_.reply({.method = "PUT", .path = "/v1/profile", .status = 500, .raw = "plno", .times = 1});
  EXPECT_EQ(shown(sync_now(b.store)), "\"stiahnuté zo servera\"");
  EXPECT_EQ(b.profile().default_account, "w");
  EXPECT_GT(b.profile().updated_at, "2026-02-01T00:00:00+00:00");
  ASSERT_EQ(b.profile().devices.size(), 1u);
  EXPECT_EQ(stub_.requests().back().method, "PUT");
  // The next run finds the local copy newer and uploads it.
  EXPECT_EQ(shown(sync_now(b.store)), "\"odoslané na server\"");
}

TEST_F(SyncWithServer, ANewDeviceJoinsTheSharedProfileInsteadOfReplacingIt) {
  Device a, b;
  Profile pa = a.profile();
  pa.appearance.theme = "tmava";
  pa.odpoved_na["sef@firma.sk"] = "reply_to";
  ASSERT_TRUE(save_profile(a.store, pa));
  ASSERT_EQ(setup(a, "notebook"), "\"odoslané na server\"");

  // The fresh device changed one thing since, so its stamp is the newer one.
  ASSERT_TRUE(accounts_import(b.store, account("22222222-2222-4222-8222-222222222222", "ina@priklad.sk")));
  Profile pb = b.profile();
  pb.appearance.font_size = 17;
  ASSERT_TRUE(save_profile(b.store, pb));
  ASSERT_GT(b.profile().updated_at, a.profile().updated_at);
  EXPECT_EQ(setup(b, "stolný"), "\"odoslané na server\"");
  EXPECT_EQ(b.profile().appearance.theme, "tmava");
  EXPECT_EQ(b.profile().odpoved_na.at("sef@firma.sk"), "reply_to");
  EXPECT_EQ(b.profile().devices.size(), 2u);
  Blob up = server_copy();
  EXPECT_EQ(up.profile.appearance.theme, "tmava");
  ASSERT_EQ(up.accounts.size(), 1u);  // this device's account went up with it
  EXPECT_EQ(up.accounts[0].email, "ina@priklad.sk");

  // The first device loses nothing with its next sync, and gets the second's account.
  EXPECT_EQ(shown(sync_now(a.store)), "\"stiahnuté zo servera\"");
  EXPECT_EQ(a.profile().appearance.theme, "tmava");
  EXPECT_EQ(a.profile().odpoved_na.at("sef@firma.sk"), "reply_to");
  EXPECT_EQ(a.accounts().size(), 1u);
  // Later syncs compare stamps: a change made on the second device now travels.
  Profile later = b.profile();
  later.appearance.density = "kompaktna";
  ASSERT_TRUE(save_profile(b.store, later));
  EXPECT_EQ(shown(sync_now(b.store)), "\"odoslané na server\"");
  EXPECT_EQ(shown(sync_now(a.store)), "\"stiahnuté zo servera\"");
  EXPECT_EQ(a.profile().appearance.density, "kompaktna");
}

TEST_F(SyncWithServer, ADownloadKeepsASnoozeRecordedHereAndSendsItOn) {
  Device a, b;
  ASSERT_EQ(setup(a, "notebook"), "\"odoslané na server\"");
  ASSERT_EQ(setup(b, "stolný"), "\"odoslané na server\"");
  ASSERT_EQ(shown(sync_now(a.store)), "\"stiahnuté zo servera\"");
  // A snooze recorded on the second device, not uploaded yet; then a newer change on the first.
  Snooze s{"ina@priklad.sk", "odlozena@priklad.sk", "INBOX", "Predmet", "Eva", "2030-01-01T08:00:00+00:00",
           rfc3339_now()};
  ASSERT_TRUE(update_profile(b.store, [&](Profile& p) -> Result<bool> {
    p.snoozes.push_back(s);
    return true;
  }));
  Profile pa = a.profile();
  pa.default_account = "novy";
  ASSERT_TRUE(save_profile(a.store, pa));
  ASSERT_EQ(shown(sync_now(a.store)), "\"odoslané na server\"");

  EXPECT_EQ(shown(sync_now(b.store)), "\"stiahnuté zo servera\"");
  EXPECT_EQ(b.profile().default_account, "novy");
  ASSERT_EQ(b.profile().snoozes.size(), 1u);
  EXPECT_EQ(b.profile().snoozes[0].message_id, "odlozena@priklad.sk");
  ASSERT_EQ(server_copy().profile.snoozes.size(), 1u);  // and it went on to the server
  EXPECT_EQ(shown(sync_now(a.store)), "\"stiahnuté zo servera\"");
  EXPECT_EQ(a.profile().snoozes.size(), 1u);

  // Returned on the first device: the second had uploaded it already, so it stays gone there.
  ASSERT_TRUE(update_profile(a.store, [&](Profile& p) -> Result<bool> {
    p.snoozes.clear();
    return true;
  }));
  ASSERT_EQ(shown(sync_now(a.store)), "\"odoslané na server\"");
  EXPECT_EQ(shown(sync_now(b.store)), "\"stiahnuté zo servera\"");
  EXPECT_TRUE(b.profile().snoozes.empty());
  EXPECT_TRUE(server_copy().profile.snoozes.empty());
}

// ---- TLS ------------------------------------------------------------------------------

class SyncOverTls : public testing::TlsFixture {
 protected:
  void SetUp() override {
    TlsFixture::SetUp();
    ASSERT_TRUE(stub_.ok());
  }
  std::pair<std::unique_ptr<testing::TlsTestServer>, std::string> front(const std::string& groups) {
    return https_front(stub_.port(), groups);
  }
  testing::MemoryVault vault_;
  SyncStub stub_;
};

TEST_F(SyncOverTls, OnlyTls13WithThePostQuantumGroup) {
  Device a;
  auto [pq, pq_base] = front("X25519MLKEM768");
  ASSERT_TRUE(pq);
  SyncSetup args{kEmail, kPassword, pq_base, "pc"};
  EXPECT_EQ(shown(sync_setup(a.store, args)), "\"odoslané na server\"");
  ASSERT_TRUE(pq->wait_for_handshakes(1, std::chrono::seconds(5)));
  EXPECT_EQ(pq->handshakes()[0].group_id, 0x11ECu);
  EXPECT_EQ(pq->handshakes()[0].version, "TLSv1_3");

  auto [classic, classic_base] = front("X25519");
  ASSERT_TRUE(classic);
  const size_t before = stub_.requests().size();
  args.url = classic_base;
  auto refused = shown(sync_setup(a.store, args));
  EXPECT_TRUE(refused.starts_with("error: server synchronizácie je nedostupný — ")) << refused;
  EXPECT_EQ(stub_.requests().size(), before);
}

}  // namespace
}  // namespace tarvion
