// The endpoint requests of pairing, accounts, signatures and devices against the stub
// platform: their paths, bodies, and the not-paired text of each.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kabrix/kabrix_kalendar_api.hpp"
#include "kabrix/kabrix_kontakty_api.hpp"
#include "kabrix/kabrix_notifikacie_api.hpp"
#include "kabrix/kabrix_parovanie_api.hpp"
#include "kabrix/kabrix_posta_api.hpp"
#include "kabrix/kabrix_podpisy_api.hpp"
#include "kabrix/kabrix_ucty_api.hpp"
#include "kabrix/kabrix_zariadenia_api.hpp"
#include "support/kabrix_stub.hpp"
#include "support/result_text.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

using testing::KabrixStub;
using testing::StubReply;

// Each test starts unpaired: the vault is switched to an empty in-memory backend, so the real
// credential store is not touched and no token is found until paired() is called.
class KabrixEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stub_.ok());
    old_ = vault_use_backend(std::make_shared<MemoryCredentials>());
  }
  // Puts back the backend that SetUp replaced; the vault's backend outlives the fixture, so later
  // tests would otherwise keep using this one's.
  void TearDown() override { vault_use_backend(old_); }
  // The vault key is "kabrix:" followed by the platform's address, so the token is found only by
  // requests whose base leads to this same address.
  void paired() { ASSERT_TRUE(vault_set("kabrix:" + stub_.url(), stub_.token())); }
  // Gives the single recorded request as "METHOD path". It does not clear the record, so a test
  // that sends several requests calls stub_.reset() between them. EXPECT is used because ASSERT
  // cannot leave a function that returns a value, and the empty check keeps front() off an empty
  // list.
  std::string only_path() {
    auto all = stub_.requests();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? "" : all.front().method + " " + all.front().path;
  }

  KabrixStub stub_;
  std::shared_ptr<CredentialBackend> old_;
};

// The longer text comes with the default bearer mode, as in kabrix_devices; the shorter one comes
// with KabrixBearer::ShortText, as in kabrix_device_remove. A new endpoint needs a row here with
// the text of the mode it passes.
TEST_F(KabrixEndpoints, WithoutATokenReadsAndChangesSayDifferentThings) {
  const std::string b = stub_.url();
  struct Case {
    const char* name;
    // Wrapped in a function because the calls return different Result types; shown() turns each
    // into text, so one loop can compare them all.
    std::function<std::string()> run;
    const char* text;
  } cases[] = {
      {"ja", [&] { return testing::shown(kabrix_identity(b)); }, "Kabrix nie je spárované na tomto zariadení"},
      {"ucty", [&] { return testing::shown(kabrix_accounts(b)); }, "Kabrix nie je spárované na tomto zariadení"},
      {"prehlad", [&] { return testing::shown(kabrix_accounts_overview(b)); }, "Kabrix nie je spárované na tomto zariadení"},
      {"skupiny", [&] { return testing::shown(kabrix_groups(b)); }, "Kabrix nie je spárované na tomto zariadení"},
      {"podpisy", [&] { return testing::shown(kabrix_signatures(b)); }, "Kabrix nie je spárované na tomto zariadení"},
      {"zariadenia", [&] { return testing::shown(kabrix_devices(b)); }, "Kabrix nie je spárované na tomto zariadení"},
      {"nahrat", [&] { return testing::shown(kabrix_upload_accounts(b, {}, {})); }, "Kabrix nie je spárované"},
      {"stav", [&] { return testing::shown(kabrix_account_status(b, 1, "ok", "")); }, "Kabrix nie je spárované"},
      {"zrusit", [&] { return testing::shown(kabrix_device_remove(b, 1)); }, "Kabrix nie je spárované"},
      {"notifikacie", [&] { return testing::shown(kabrix_notifications(b, 0)); }, "Kabrix nie je spárované na tomto zariadení"},
      {"kalendar", [&] { return testing::shown(kabrix_calendar(b, "a", "b", {})); }, "Kabrix nie je spárované na tomto zariadení"},
      {"polozka", [&] { return testing::shown(kabrix_item(b, kabrix_item_path("task", 1, 0))); },
       "Kabrix nie je spárované na tomto zariadení"},
      {"kontakty", [&] { return testing::shown(kabrix_contacts(b, {})); }, "Kabrix nie je spárované na tomto zariadení"},
      {"google", [&] { return testing::shown(kabrix_google_contacts(b)); }, "Kabrix nie je spárované na tomto zariadení"},
      {"posta-ucty", [&] { return testing::shown(kabrix_mail_accounts(b, {})); }, "Kabrix nie je spárované na tomto zariadení"},
      {"posta", [&] { return testing::shown(kabrix_threads(b, {}, 1, "inbox", "", 60)); },
       "Kabrix nie je spárované na tomto zariadení"},
      {"vlakno", [&] { return testing::shown(kabrix_thread_detail(b, {}, 1)); }, "Kabrix nie je spárované na tomto zariadení"},
      {"novy", [&] { return testing::shown(kabrix_new_contact(b, {}, {})); }, "Kabrix nie je spárované"},
      {"upravit", [&] { return testing::shown(kabrix_update_contact(b, {})); }, "Kabrix nie je spárované"},
      {"odoslat", [&] { return testing::shown(kabrix_send_mail(b, {})); }, "Kabrix nie je spárované"},
      {"priloha", [&] { return testing::shown(kabrix_attachment(b, b + "/a")); }, "Kabrix nie je spárované"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.text) << c.name;
  // The missing token is noticed before anything is sent, so not one of the calls above may have
  // reached the stub.
  EXPECT_TRUE(stub_.requests().empty());
}

TEST_F(KabrixEndpoints, PathsAndBodies) {
  paired();
  auto overview = kabrix_accounts_overview(stub_.url());
  ASSERT_TRUE(overview) << testing::shown(overview);
  EXPECT_EQ(only_path(), "GET /api/tarvion/ucty?prehlad=1");
  stub_.reset();

  // Two empty lists still go out as empty arrays under both names; neither member is left out of
  // the body.
  auto up = kabrix_upload_accounts(stub_.url(), {}, {});
  ASSERT_TRUE(up) << testing::shown(up);
  auto sent = stub_.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"skupiny":[],"ucty":[]})");
  stub_.reset();

  // The empty note is sent as an empty string, and the members stand in alphabetical order, not in
  // the order of the arguments.
  ASSERT_TRUE(kabrix_account_status(stub_.url(), 7, "ok", ""));
  sent = stub_.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"id":7,"poznamka":"","stav":"ok"})");
  stub_.reset();

  // Two answers are checked here: the Result says whether the call worked, the bool inside it
  // whether the device was this one. A negative id is not refused on our side: -5 becomes the last
  // path segment as it is.
  auto mine = kabrix_device_remove(stub_.url(), -5);
  ASSERT_TRUE(mine) << testing::shown(mine);
  EXPECT_FALSE(*mine);
  EXPECT_EQ(only_path(), "DELETE /api/tarvion/moje-zariadenia/-5");
  stub_.reset();
  auto self = kabrix_device_remove(stub_.url(), 1);
  ASSERT_TRUE(self) << testing::shown(self);
  EXPECT_TRUE(*self);
}

// Both replies arrive with a good status and fail only when they are read as records. The upload's
// error names Kabrix, while the pairing's speaks of the server.
TEST_F(KabrixEndpoints, UnreadableRepliesKeepOrLoseThePrefix) {
  paired();
  stub_.reply({.method = "POST", .path = "/api/tarvion/ucty-nahrat", .body = nlohmann::json{{"nove", -1}}});
  auto up = kabrix_upload_accounts(stub_.url(), {}, {});
  EXPECT_EQ(testing::shown(up).rfind("odpoveď Kabrixa nemá tvar, aký Tarvion čaká: ", 0), 0u) << testing::shown(up);
  // The raw text is a quoted string, which is valid JSON. Parsing therefore succeeds and the
  // complaint is about the kind of value: an object was expected, not text.
  stub_.reply({.method = "POST", .path = "/api/tarvion/parovanie", .raw = "\"token\""});
  auto pair = kabrix_pair(stub_.url(), "k", "d");
  EXPECT_EQ(testing::shown(pair).rfind("odpoveď servera nemá tvar, aký Tarvion čaká: ", 0), 0u) << testing::shown(pair);
  EXPECT_NE(testing::shown(pair).find("hodnota má byť objekt, nie text"), std::string::npos)
      << "[" << testing::shown(pair) << "]";
}

}  // namespace
}  // namespace tarvion
