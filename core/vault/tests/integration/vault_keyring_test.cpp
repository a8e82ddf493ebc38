// The vault against a real gnome-keyring on a private session bus, with entries planted
// and inspected by secret-tool the way another program would see them.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/peers.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

std::string sh(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "<popen failed>";
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string attrs(const std::string& user) { return std::string("service ") + kCredentialService + " username " + user; }
void plant(const std::string& user, const std::string& secret, const std::string& extra = "") {
  sh("printf %s '" + secret + "' | secret-tool store --label=legacy " + attrs(user) + " " + extra);
}
std::string lookup(const std::string& user) { return sh("secret-tool lookup " + attrs(user) + " 2>/dev/null"); }

std::string display(const Result<std::string>& r) { return r ? "ok: " + *r : core_error_display(r.error()); }
std::string display(const Status& r) { return r ? "ok" : core_error_display(r.error()); }

// A fresh backend and an empty cache: what a new process of the program would see.
void restart() { vault_use_backend(make_secret_service_backend()); }

// Runs before any test has connected to a bus (tests of a file run in order).
TEST(KeyringVaultWithoutBus, ReportsNoAccess) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvion-bus", 1);
  restart();
  auto r = vault_get("a");
  ASSERT_FALSE(r);
  EXPECT_TRUE(core_error_display(r.error()).starts_with("trezor hesiel: kľúčenka systému (Secret Service) je nedostupná — prihlás sa do pracovného prostredia s kľúčenkou (napr. GNOME Keyring) alebo ju odomkni („Couldn't access platform secure storage: "))
      << core_error_display(r.error());
  secret_service_disconnect();
}

// A service that holds the name and never answers: every call ends at its deadline with one
// Slovak answer, and the calls right after it do not wait again.
TEST(SilentSecretService, AnswersAtTheDeadlineAndThenAtOnce) {
  testing::Peer silent("gnome-keyring", "silent");
  ASSERT_TRUE(silent.ok());
  for (const char* k : {"DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    ::setenv(k, silent.get(k).c_str(), 1);
  }
  using namespace std::chrono;
  vault_use_backend(make_secret_service_backend(milliseconds(300), seconds(30)));
  const std::string expected =
      "trezor hesiel: kľúčenka systému (Secret Service) neodpovedá — počkaj chvíľu a skús to znova; ak sa to opakuje, "
      "odhlás sa a prihlás sa znova do pracovného prostredia („Platform secure storage did not answer: no answer "
      "within "
      "300 ms“)";
  const auto start = steady_clock::now();
  auto first = vault_get("acc-1");
  const auto first_took = steady_clock::now() - start;
  ASSERT_FALSE(first);
  EXPECT_EQ(core_error_display(first.error()), expected);
  EXPECT_EQ(error_kind_wire(core_error_id(first.error())), "klucenka_neodpoveda");
  // D-Bus's own wait is 25 s; the deadline, not it, ended the call.
  EXPECT_LT(first_took, seconds(10));
  const auto again = steady_clock::now();
  auto second = vault_get("acc-2");
  ASSERT_FALSE(second);
  EXPECT_EQ(core_error_display(second.error()), expected);
  EXPECT_LT(steady_clock::now() - again, milliseconds(300));
  secret_service_disconnect();
}

// One keyring for the suite: the process keeps its session-bus connection once made, so
// every test of a process must talk to the same bus.
class KeyringVault : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keyring_ = new testing::Peer("gnome-keyring");
    for (const char* k : {"DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
      ::setenv(k, keyring_->get(k).c_str(), 1);
    }
  }
  static void TearDownTestSuite() {
    secret_service_disconnect();
    delete keyring_;
    keyring_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(keyring_->ok());
    sh("secret-tool clear " + attrs("vault"));  // each test starts without a vault
    restart();
  }

  static testing::Peer* keyring_;
};
testing::Peer* KeyringVault::keyring_ = nullptr;

TEST_F(KeyringVault, StoresOneEntryAndMovesLegacyEntriesIntoIt) {
  EXPECT_EQ(display(vault_get("nic")), "trezor hesiel: heslo nie je uložené v kľúčenke systému — zadaj heslo účtu znova v nastaveniach účtov („No matching entry found in secure storage“)");

  plant("acc-1", "staré heslo");
  ASSERT_EQ(lookup("acc-1"), "staré heslo");
  EXPECT_EQ(display(vault_get("acc-1")), "ok: staré heslo");
  EXPECT_EQ(lookup("acc-1"), "");
  EXPECT_EQ(lookup("vault"), R"({"acc-1":"staré heslo"})");

  ASSERT_EQ(display(vault_set("gtok:jana@firma.sk", "{\"token\":\"t\"}")), "ok");
  ASSERT_EQ(display(vault_set("prazdne", "")), "ok");
  plant("zrusene", "x");
  ASSERT_EQ(display(vault_remove("zrusene")), "ok");
  EXPECT_EQ(lookup("zrusene"), "");

  restart();
  EXPECT_EQ(display(vault_get("acc-1")), "ok: staré heslo");
  EXPECT_EQ(display(vault_get("gtok:jana@firma.sk")), "ok: {\"token\":\"t\"}");
  EXPECT_EQ(display(vault_get("prazdne")), "ok: ");
  ASSERT_EQ(display(vault_remove("acc-1")), "ok");
  EXPECT_EQ(lookup("vault"), R"({"gtok:jana@firma.sk":"{\"token\":\"t\"}","prazdne":""})");
}

TEST_F(KeyringVault, TooLongVaultLeavesTheKeyringAlone) {
  ASSERT_EQ(display(vault_set("a", "1")), "ok");
  EXPECT_EQ(display(vault_set("b", std::string(1300, 'x'))),
            "trezor hesiel: kľúčenka systému zlyhala — odomkni kľúčenku a skús to znova („Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars“)");
  EXPECT_EQ(lookup("vault"), R"({"a":"1"})");
}

TEST_F(KeyringVault, TwoMatchingItemsAreReportedNotGuessed) {
  plant("dvakrat", "1", "kopia 1");
  plant("dvakrat", "2", "kopia 2");
  auto r = vault_get("dvakrat");
  ASSERT_FALSE(r);
  EXPECT_TRUE(core_error_display(r.error()).starts_with("trezor hesiel: kľúčenka systému zlyhala — odomkni kľúčenku a skús to znova („Entry is matched by 2 credentials: /"))
      << core_error_display(r.error());
}

}  // namespace
}  // namespace tarvion
