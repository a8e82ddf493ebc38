/*
 * Exercises the vault functions against a credential store in memory instead of the system
 * keyring. The fixture installs that store as the process's backend and puts the former one back
 * afterwards, while the tests call the vault and inspect the raw entries with peek. The secrets
 * live in one JSON object under the entry "vault"; an entry stored under its own key is a legacy
 * one. Installing a backend, even the same one, also empties the cache, which is how a test plays
 * a new process.
 */
#include "vault/vault.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

class VaultTest : public ::testing::Test {
 protected:
  // The backend is shared by the whole process, so the one returned here is kept for TearDown;
  // otherwise later tests would run on this test's store.
  void SetUp() override { old_ = vault_use_backend(mem_); }
  void TearDown() override { vault_use_backend(old_); }

  // The marker keeps a missing entry apart from one that holds an empty text.
  std::string stored() { return mem_->peek("vault").value_or("<none>"); }
  static std::string display(const Result<std::string>& r) { return r ? "ok: " + *r : core_error_display(r.error()); }
  static std::string display(const Status& r) { return r ? "ok" : core_error_display(r.error()); }

  std::shared_ptr<MemoryCredentials> mem_ = std::make_shared<MemoryCredentials>();
  std::shared_ptr<CredentialBackend> old_;
};

constexpr const char* kNoEntry = "trezor hesiel: heslo nie je uložené v kľúčenke systému — zadaj heslo účtu znova v nastaveniach účtov („No matching entry found in secure storage“)";

TEST_F(VaultTest, FirstRunHasNothingThenSetCreatesTheEntry) {
  EXPECT_EQ(display(vault_get("acc")), kNoEntry);
  ASSERT_EQ(display(vault_set("acc", "heslo1")), "ok");
  EXPECT_EQ(stored(), R"({"acc":"heslo1"})");
  EXPECT_EQ(display(vault_get("acc")), "ok: heslo1");
}

TEST_F(VaultTest, EmptyStoredTextIsAnEmptyVaultAndIsReplacedOnSave) {
  for (const char* text : {"", " \n"}) {
    SCOPED_TRACE(text);
    // Assigning mem_ in the same step keeps stored() looking at the store the vault now uses.
    vault_use_backend(mem_ = std::make_shared<MemoryCredentials>());
    mem_->put("vault", text);
    ASSERT_TRUE(vault_load());
    EXPECT_TRUE(vault_load()->empty());
    ASSERT_EQ(display(vault_set("n", "v")), "ok");
    EXPECT_EQ(stored(), R"({"n":"v"})");
  }
}

// A text that is not a vault may hold every secret: every call fails with the cause (and
// no secret), the text stays as it was, and once it is readable again all works.
TEST_F(VaultTest, UnreadableStoredTextIsAnErrorAndIsNeverOverwritten) {
  const std::string prefix =
      "trezor hesiel: uložený trezor sa nedá prečítať — heslá v ňom ostali, nič sa neprepísalo; kým sa nedá "
      "prečítať, Tarvion do neho nezapíše nič nové („";
  struct Case {
    const char* text;
    const char* cause;
  };
  // Columns count the characters read so far: in {"a":1,…} the 1 is the sixth, and "not json"
  // stops at its second, where "null" would need a "u".
  for (auto [text, cause] : std::initializer_list<Case>{
           {"not json", "neznáme slovo namiesto \"null\", \"true\" alebo \"false\" (riadok 1, stĺpec 2)"},
           {"[]", "hodnota má byť objekt (riadok 1, stĺpec 0)"},
           {R"({"a":1,"b":"tajne"})", "hodnota má byť text (riadok 1, stĺpec 6)"},
           {R"({"a":"tajne"} x)", "nadbytočný obsah za koncom (riadok 1, stĺpec 15)"},
           {R"({"a":"tajne",})", "nadbytočná čiarka pred koncom (riadok 1, stĺpec 14)"},
           {R"({"a":"taj)", "text sa skončil uprostred reťazca (riadok 1, stĺpec 9)"},
           {R"("tajne")", "hodnota má byť objekt (riadok 1, stĺpec 7)"}}) {
    SCOPED_TRACE(text);
    vault_use_backend(mem_ = std::make_shared<MemoryCredentials>());
    mem_->put("vault", text);
    // A readable legacy entry must not be handed out or moved while the map itself cannot be read.
    mem_->put("legacy", "stare");
    const std::string want = prefix + cause + "“)";
    EXPECT_EQ(display(vault_get("a")), want);
    EXPECT_EQ(display(vault_get("legacy")), want);
    EXPECT_EQ(display(vault_set("n", "v")), want);
    EXPECT_EQ(display(vault_remove("a")), want);
    EXPECT_FALSE(vault_load());
    EXPECT_EQ(stored(), text);
    EXPECT_EQ(mem_->peek("legacy").value_or("<none>"), "stare");
  }
  // No backend is installed again here, so this passes only if the failed loads above were not
  // cached.
  mem_->put("vault", R"({"a":"b"})");
  EXPECT_EQ(display(vault_get("a")), "ok: b");
}

TEST_F(VaultTest, BlanksAroundTokensAreAccepted) {
  mem_->put("vault", " {\t\"a\" :\r\n\"b\" , \"c\":\"\"}\n");
  EXPECT_EQ(display(vault_get("a")), "ok: b");
  EXPECT_EQ(display(vault_get("c")), "ok: ");
}

TEST_F(VaultTest, LegacyEntryMovesIntoTheMapOnFirstRead) {
  mem_->put("vault", R"({"x":"1"})");
  mem_->put("acc", "stare heslo");
  EXPECT_EQ(display(vault_get("acc")), "ok: stare heslo");
  EXPECT_FALSE(mem_->peek("acc"));
  // Keys are written in sorted order: "acc" comes before "x", although "x" was there first.
  EXPECT_EQ(stored(), R"({"acc":"stare heslo","x":"1"})");
  // The legacy entry is gone by now, so this answer can come only from the map.
  EXPECT_EQ(display(vault_get("acc")), "ok: stare heslo");
}

TEST_F(VaultTest, LegacyEntryThatCannotBeSavedIsReturnedAndKept) {
  // 2000 units exceed the limit of 1280, so the move fails. The read must still succeed, and the
  // legacy entry has to stay because it is the only copy.
  std::string big(2000, 'p');
  mem_->put("acc", big);
  EXPECT_EQ(display(vault_get("acc")), "ok: " + big);
  EXPECT_EQ(mem_->peek("acc"), big);
  EXPECT_EQ(stored(), "<none>");
}

TEST_F(VaultTest, RemoveDeletesLegacyEntriesAndAbsentKeysSucceed) {
  mem_->put("vault", R"({"a":"1","b":"2"})");
  mem_->put("old", "legacy");
  EXPECT_EQ(display(vault_remove("old")), "ok");
  EXPECT_FALSE(mem_->peek("old"));
  EXPECT_EQ(display(vault_remove("never")), "ok");
  EXPECT_EQ(display(vault_remove("a")), "ok");
  EXPECT_EQ(stored(), R"({"b":"2"})");
  EXPECT_EQ(display(vault_get("a")), kNoEntry);
}

// Looked up as a legacy key, "vault" would return every secret at once, and removing it would
// delete them all.
TEST_F(VaultTest, TheMapsOwnEntryIsNeverTakenForALegacyOne) {
  mem_->put("vault", R"({"a":"1"})");
  EXPECT_EQ(display(vault_get("vault")), kNoEntry);
  EXPECT_EQ(display(vault_remove("vault")), "ok");
  EXPECT_EQ(stored(), R"({"a":"1"})");
}

TEST_F(VaultTest, TooLongVaultIsRefusedAndNothingChanges) {
  // {"k":"…"} costs 8 units besides the secret; the limit is 1280 UTF-16 units.
  struct Case {
    std::string unit;
    size_t fits;  // how many copies of `unit` still fit
  };
  // 8 + 1272 = 1280 units, which are the 2560 bytes of the message. "č" takes two bytes in UTF-8
  // but one unit in UTF-16; the emoji takes two units, so 636 copies make 1272.
  for (const Case& c : {Case{"a", 1272}, Case{"č", 1272}, Case{"\U0001F600", 636}}) {
    SCOPED_TRACE(c.unit);
    vault_use_backend(mem_ = std::make_shared<MemoryCredentials>());
    ASSERT_EQ(display(vault_set("z", "")), "ok");
    std::string before = stored();
    std::string fits, over;
    for (size_t i = 0; i < c.fits; ++i) fits += c.unit;
    over = fits + c.unit;
    EXPECT_EQ(display(vault_set("k", over)),
              "trezor hesiel: kľúčenka systému zlyhala — odomkni kľúčenku a skús to znova („Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars“)");
    EXPECT_EQ(stored(), before);
    // The refused secret must not linger in the cache either.
    EXPECT_EQ(display(vault_get("k")), kNoEntry);
    // The entry "z" would cost seven more units, ,"z":"" in the text, and the exact fit below
    // would fail.
    ASSERT_EQ(display(vault_remove("z")), "ok");
    EXPECT_EQ(display(vault_set("k", fits)), "ok");
  }
}

TEST_F(VaultTest, EmptySecretRoundTrips) {
  ASSERT_EQ(display(vault_set("e", "")), "ok");
  EXPECT_EQ(stored(), R"({"e":""})");
  vault_use_backend(mem_);  // a fresh process reads it back from the store
  EXPECT_EQ(display(vault_get("e")), "ok: ");
}

TEST_F(VaultTest, StoredFormEscapesOnlyWhatJsonNeeds) {
  ASSERT_EQ(display(vault_set("k\"", std::string("\"\\\b\t\n\f\r\x01\x1f/čš\U0001F600"))), "ok");
  EXPECT_EQ(stored(), "{\"k\\\"\":\"\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f/čš\U0001F600\"}");
  vault_use_backend(mem_);
  EXPECT_EQ(display(vault_get("k\"")), "ok: " + std::string("\"\\\b\t\n\f\r\x01\x1f/čš\U0001F600"));
}

TEST_F(VaultTest, SecretThatIsNotUtf8IsRefusedWithoutQuotingIt) {
  ASSERT_EQ(display(vault_set("a", "1")), "ok");
  // Equality with the fixed text of the error kind shows that no part of the secret is quoted.
  EXPECT_EQ(display(vault_set("b", "ok\xff\xfeok")), error_kind_text(ErrorId::VaultBadText));
  EXPECT_EQ(stored(), R"({"a":"1"})");
  EXPECT_EQ(display(vault_get("b")), kNoEntry);
}

TEST_F(VaultTest, StoreErrorsReachTheCallerAndLeaveTheCacheAlone) {
  mem_->fail_with(credential_no_access("the service is gone"));
  EXPECT_EQ(display(vault_get("a")), "trezor hesiel: kľúčenka systému (Secret Service) je nedostupná — prihlás sa do pracovného prostredia s kľúčenkou (napr. GNOME Keyring) alebo ju odomkni („Couldn't access platform secure storage: the service is gone“)");
  // The failed first load leaves nothing behind, so the next call reads the store again and
  // succeeds.
  mem_->fail_with(std::nullopt);
  ASSERT_EQ(display(vault_set("a", "1")), "ok");

  // The map is cached by now, so only the write meets this failure; "b" must not enter the cache
  // when it cannot be saved.
  mem_->fail_with(credential_platform_failure("disk full"));
  EXPECT_EQ(display(vault_set("b", "2")), "trezor hesiel: kľúčenka systému zlyhala — odomkni kľúčenku a skús to znova („Platform secure storage failure: disk full“)");
  EXPECT_EQ(display(vault_get("a")), "ok: 1");  // from the cache
  // The store has to work again before "b" is asked for, since a key missing from the map is still
  // looked up there as a legacy entry.
  mem_->fail_with(std::nullopt);
  EXPECT_EQ(display(vault_get("b")), kNoEntry);
  EXPECT_EQ(stored(), R"({"a":"1"})");
}

TEST_F(VaultTest, UndecodableStoredSecretIsAnError) {
  // These bytes fail while being decoded, before any JSON is parsed, so the error is the keyring's
  // and not that of an unreadable vault.
  mem_->put("vault", "\xff\xfe");
  EXPECT_EQ(display(vault_get("a")), "trezor hesiel: kľúčenka systému zlyhala — odomkni kľúčenku a skús to znova („Data is not UTF-8 encoded“)");
}

TEST_F(VaultTest, CacheIsTheAuthorityAfterTheFirstLoad) {
  ASSERT_EQ(display(vault_set("a", "1")), "ok");
  // A change made behind the vault's back stays unseen until a backend is installed again.
  mem_->put("vault", R"({"a":"changed elsewhere"})");
  EXPECT_EQ(display(vault_get("a")), "ok: 1");
}

TEST_F(VaultTest, KeyLengthLimitForLegacyLookups) {
  // The key is in no map, so it goes on to the legacy lookup, where 513 characters are still
  // allowed and 514 are refused.
  EXPECT_EQ(display(vault_get(std::string(513, 'k'))), kNoEntry);
  EXPECT_EQ(display(vault_get(std::string(514, 'k'))),
            "trezor hesiel: kľúčenka systému zlyhala — odomkni kľúčenku a skús to znova („Attribute 'user' is longer than platform limit of 513 chars“)");
  // Removal treats a key too long for a legacy entry like an absent one.
  EXPECT_EQ(display(vault_remove(std::string(514, 'k'))), "ok");
}

TEST_F(VaultTest, ConcurrentChangesAllSurvive) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      // An ASSERT inside the lambda leaves only that lambda, so a failure ends its own thread and
      // the others run on.
      for (int i = 0; i < 10; ++i) ASSERT_TRUE(vault_set("k" + std::to_string(t * 10 + i), "s"));
      ASSERT_TRUE(vault_remove("k" + std::to_string(t * 10)));
    });
  }
  for (auto& th : threads) th.join();
  vault_use_backend(mem_);  // read what was stored, not the cache
  auto map = vault_load();
  ASSERT_TRUE(map);
  // Eight threads store ten keys each, 80 in all, and each removes its first (k0, k10 up to k70),
  // which leaves 72. A save based on an outdated map would lose another thread's keys and change
  // the count.
  EXPECT_EQ(map->size(), 72u);
  EXPECT_FALSE(map->contains("k0"));
  EXPECT_TRUE(map->contains("k79"));
}

// The address keeps its upper-case letters, so spellings that differ in case give different keys.
TEST(GoogleTokenKey, IsTheAddressAfterThePrefix) { EXPECT_EQ(google_token_key("Jana@Firma.sk"), "gtok:Jana@Firma.sk"); }

}  // namespace
}  // namespace tarvion
