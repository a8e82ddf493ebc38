// The login test of an unsaved form and the accounts without a password, with the
// vault in memory and the two login checks given by the test.
#include "mail/account_check.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

// Runs the account checks against a store in a temporary directory and a vault held in memory. The
// login checks are lambdas that read the vault while they run, so a test sees the secret both
// during a check and after it. The verdict tests use neither and compare only the resulting errors
// and texts. The store is declared after the directory, so it is destroyed before it.
struct AccountCheck : ::testing::Test {
  testing::TempDir tmp{"account_check"};
  Store store = *open_store(tmp.path() / "t.sqlite");

  // gtest builds a new fixture for each test, so every test here starts with an empty vault.
  AccountCheck() { vault_use_backend(std::make_shared<MemoryCredentials>()); }
};

TEST_F(AccountCheck, TestAccountLeavesNoTemporarySecret) {
  AccountInput in;
  in.password = "docasne";
  std::string seen_id, seen_secret;
  const auto passes = [](const Account&) -> Status { return {}; };
  for (bool ok : {true, false}) {
    std::string smtp_saw;
    auto st = test_account(
        in,
        [&](const Account& acc) -> Status {
          seen_id = acc.id;
          // Reading through the result without a check relies on the secret being stored under the
          // temporary id before the check is called.
          seen_secret = *vault_get(acc.id);
          if (!ok) return std::unexpected(imap_error("prihlásenie zlyhalo"));
          return {};
        },
        [&](const Account& acc) -> Status {
          smtp_saw = *vault_get(acc.id);
          return {};
        });
    EXPECT_EQ(st.has_value(), ok);
    EXPECT_EQ(seen_id.rfind("test-", 0), 0u);
    EXPECT_EQ(seen_secret, "docasne");
    EXPECT_EQ(smtp_saw, "docasne");  // the sending side is tried also after a failed receiving side
    // Checked inside the loop, so the secret must be gone after a passed login and after a refused
    // one.
    EXPECT_TRUE(vault_load()->empty());
  }
  // The exception must reach the caller, and the secret must still be removed on the way out.
  EXPECT_THROW(test_account(in, [](const Account&) -> Status { throw std::runtime_error("x"); }, passes),
               std::runtime_error);
  EXPECT_TRUE(vault_load()->empty());
  // A clock before 1970 gives 0 in the key, not a negative number: -5 s becomes "test-0".
  EXPECT_EQ(test_account_key(std::chrono::system_clock::time_point(std::chrono::seconds(-5))), "test-0");
}

TEST(LoginTestVerdict, NamesTheServerThatFails) {
  const Status ok;
  const Status imap = std::unexpected(imap_error("[AUTHENTICATIONFAILED] Authentication failed."));
  const Status smtp = std::unexpected(smtp_error("server odmietol prihlásenie (535): bad"));
  struct Case {
    Status imap, smtp;
    std::string text;
  };
  // One side failing still names the other as working; the working side comes first only when it
  // is IMAP.
  for (const Case& c : std::initializer_list<Case>{
           {ok, smtp,
            "Prijímanie pošty (IMAP) funguje, odosielanie (SMTP) nie: server odmietol prihlásenie (535): bad"},
           {imap, ok,
            "Prijímanie pošty (IMAP) nefunguje: [AUTHENTICATIONFAILED] Authentication failed. · "
            "Odosielanie (SMTP) funguje."},
           {imap, smtp,
            "Prijímanie pošty (IMAP) nefunguje: [AUTHENTICATIONFAILED] Authentication failed. · "
            "Odosielanie (SMTP) nefunguje: server odmietol prihlásenie (535): bad"}}) {
    auto v = login_test_verdict(c.imap, c.smtp);
    ASSERT_FALSE(v);
    EXPECT_EQ(core_error_display(v.error()), c.text);
  }
  EXPECT_TRUE(login_test_verdict(ok, ok));
}

// Both errors carry the LoginRefused row here, which is what merges them; the pair above, made
// without that row, keeps two sentences. The outside words of both are quoted, IMAP first.
TEST(LoginTestVerdict, OnePasswordRefusedByBothIsOneSentence) {
  const Status imap =
      std::unexpected(kinded_error(CoreErrorKind::Imap, ErrorId::LoginRefused, "Authentication failed."));
  const Status smtp = std::unexpected(kinded_error(CoreErrorKind::Smtp, ErrorId::LoginRefused, "535 5.7.8 invalid"));
  auto v = login_test_verdict(imap, smtp);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().id, ErrorId::LoginRefusedBoth);
  EXPECT_EQ(core_error_display(v.error()),
            "prijímací (IMAP) aj odosielací (SMTP) server odmietli prihlásenie — skontroluj používateľské meno a heslo "
            "účtu (niektoré služby chcú heslo aplikácie) („Authentication failed. · 535 5.7.8 invalid“)");
}

TEST_F(AccountCheck, MissingPasswordsSkipGoogleAndAcceptEmptyText) {
  AccountInput in;
  auto empty = *account_insert(store, in);  // the empty password is stored
  in.auth = "google";
  auto google = *account_insert(store, in);
  in.auth = "heslo";
  auto lost = *account_insert(store, in);
  ASSERT_TRUE(vault_remove(google.id));
  ASSERT_TRUE(vault_remove(lost.id));
  // The first account has an empty password stored, which counts as having one; the Google account
  // lost its entry but is not asked for a password. Only the third is left.
  EXPECT_EQ(*accounts_missing_password(store), std::vector<std::string>{lost.id});
  (void)empty;
}

}  // namespace
}  // namespace tarvion
