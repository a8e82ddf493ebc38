/*
 * Exercises adding, updating, reading, listing, deleting and importing accounts against a store
 * opened in a temporary directory. An in-memory credential backend is swapped in before that, so a
 * test can check the accounts table and the vault side by side and make the vault fail on demand.
 * Tests go through the account functions for normal data and through raw SQL for rows those
 * functions would not write. The backend that was in place before is put back when a test ends.
 */
#include "store/accounts.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

// A complete input whose IMAP and SMTP settings differ, so that swapped columns would show. The
// password is a parameter because an empty one has its own meaning: insert stores it as it is,
// update reads it as "keep the old one".
AccountInput form(std::string name = "Jana", std::string password = "tajne-heslo") {
  AccountInput in;
  in.name = std::move(name);
  in.email = "jana@firma.sk";
  in.imap_host = "imap.firma.sk";
  in.imap_port = 993;
  in.imap_security = Security::ImplicitTls;
  in.smtp_host = "smtp.firma.sk";
  in.smtp_port = 587;
  in.smtp_security = Security::Starttls;
  in.username = "jana";
  in.password = std::move(password);
  in.color = "#112233";
  in.auth = "google";
  return in;
}

class AccountsTest : public ::testing::Test {
 protected:
  // The backend is swapped before anything that can fail. If opening the store fails, the test
  // body is skipped but TearDown still runs, and old_ is then already set.
  void SetUp() override {
    old_ = vault_use_backend(mem_);
    auto s = open_store(dir_ / "tarvion.sqlite");
    ASSERT_TRUE(s) << core_error_display(s.error());
    store_ = *s;
  }
  void TearDown() override { vault_use_backend(old_); }

  // The lock lasts until this helper returns. A failed ASSERT leaves the helper, not the test that
  // called it.
  void sql(const std::string& text) {
    auto lk = store_.lock();
    auto r = lk->exec_batch(text);
    ASSERT_TRUE(r) << r.error().text;
  }
  // The query has to yield a row, as count(*) does even over an empty table, because the column is
  // read after a single step.
  int64_t count(const std::string& query) {
    auto lk = store_.lock();
    auto st = lk->prepare(query);
    EXPECT_TRUE(st);
    EXPECT_TRUE(*st->step());
    return st->int64(0);
  }
  // A row written directly, for what the program itself never writes.
  void raw_row(const std::string& id, const std::string& imap_port, const std::string& imap_security,
               const std::string& created_at = "2020-01-01 00:00:00") {
    // The port is spliced in without quotes, so a caller can pass any SQL literal: 70000 goes in
    // as a number, 'x' with its quotes as text. Color and auth are left out and take what the
    // table gives them.
    sql("INSERT INTO accounts (id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,smtp_security,"
        "username,created_at) VALUES ('" + id + "','n','e@x.sk','h'," + imap_port + ",'" + imap_security +
        "','s',25,'starttls','u','" + created_at + "')");
  }
  static std::string display(const CoreError& e) { return core_error_display(e); }

  // Declared before store_ and therefore destroyed after it, so the fixture lets go of its store
  // before the directory object goes.
  testing::TempDir dir_{"accounts"};
  Store store_;
  // Held by its concrete type, since the tests call fail_with and peek on it.
  std::shared_ptr<MemoryCredentials> mem_ = std::make_shared<MemoryCredentials>();
  std::shared_ptr<CredentialBackend> old_;
};

TEST_F(AccountsTest, InsertMakesAnIdStoresThePasswordAndReadsTheRowBack) {
  auto a = account_insert(store_, form());
  ASSERT_TRUE(a) << display(a.error());
  // The shape of a random (version 4) UUID: the third group starts with 4, the fourth with 8, 9, a
  // or b.
  EXPECT_TRUE(std::regex_match(a->id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << a->id;
  EXPECT_TRUE(std::regex_match(a->created_at, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << a->created_at;
  EXPECT_EQ(a->name, "Jana");
  EXPECT_EQ(a->imap_port, 993);
  EXPECT_EQ(a->smtp_security, Security::Starttls);
  EXPECT_EQ(a->color, "#112233");
  EXPECT_EQ(a->auth, "google");
  // The fallback text tells a missing entry from a stored empty password, which matters for the
  // second account below.
  EXPECT_EQ(vault_get(a->id).value_or("<none>"), "tajne-heslo");
  // The password lives in the vault only.
  EXPECT_EQ(count("SELECT count(*) FROM accounts WHERE instr(id||name||email||imap_host||smtp_host||username||color||"
                  "auth, 'tajne-heslo') > 0"),
            0);

  auto empty = account_insert(store_, form("Bez hesla", ""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(vault_get(empty->id).value_or("<none>"), "");
  EXPECT_NE(empty->id, a->id);
}

TEST_F(AccountsTest, VaultFailureWhileAddingLeavesTheTableUntouched) {
  // Set before the insert, so storing the password is what fails; no row may remain without its
  // secret.
  mem_->fail_with(credential_no_access("locked"));
  auto a = account_insert(store_, form());
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().id, ErrorId::NoSecretStore);
  EXPECT_TRUE(display(a.error()).ends_with("(„Couldn't access platform secure storage: locked“)")) << display(a.error());
  EXPECT_EQ(count("SELECT count(*) FROM accounts"), 0);
}

TEST_F(AccountsTest, UpdateKeepsThePasswordUnlessANewOneIsGiven) {
  auto a = account_insert(store_, form());
  ASSERT_TRUE(a);
  // Name, IMAP security and auth change while the password is empty, so the checks show a real
  // update that left the secret alone.
  AccountInput in = form("Jana Nová", "");
  in.imap_security = Security::Starttls;
  in.auth = "heslo";
  auto u = account_update(store_, a->id, in);
  ASSERT_TRUE(u) << display(u.error());
  EXPECT_EQ(u->name, "Jana Nová");
  EXPECT_EQ(u->imap_security, Security::Starttls);
  EXPECT_EQ(u->auth, "heslo");
  EXPECT_EQ(u->created_at, a->created_at);
  EXPECT_EQ(vault_get(a->id).value_or("<none>"), "tajne-heslo");

  ASSERT_TRUE(account_update(store_, a->id, form("Jana", "nove-heslo")));
  EXPECT_EQ(vault_get(a->id).value_or("<none>"), "nove-heslo");
}

TEST_F(AccountsTest, UpdateOfAnUnknownIdStoresNoPassword) {
  auto u = account_update(store_, "00000000-0000-4000-8000-000000000000", form());
  ASSERT_FALSE(u);
  EXPECT_EQ(display(u.error()), error_kind_text(ErrorId::AccountMissing));
  // Asks the backend itself instead of vault_get. The form carries a password, so there was
  // something that could have been stored before the id was found to be unknown.
  EXPECT_EQ(mem_->peek("vault"), std::nullopt);
}

// The comparison is exact in case and spaces, and whatever does not match reads as implicit TLS,
// never as STARTTLS.
TEST_F(AccountsTest, SecurityColumnIsStarttlsOnlyWhenExactlySo) {
  struct Case {
    const char* text;
    Security want;
  };
  int n = 0;
  for (const Case& c : {Case{"starttls", Security::Starttls}, Case{"STARTTLS", Security::ImplicitTls},
                        Case{"ssl", Security::ImplicitTls}, Case{"", Security::ImplicitTls},
                        Case{" starttls", Security::ImplicitTls}, Case{"tls", Security::ImplicitTls}}) {
    SCOPED_TRACE(c.text);
    // Gives id0 to id5, so each case reads back its own row.
    std::string id = "id" + std::to_string(n++);
    raw_row(id, "143", c.text);
    auto a = account_get(store_, id);
    // The outer test is that the read worked, the inner one that a row was found.
    ASSERT_TRUE(a && *a);
    EXPECT_EQ((*a)->imap_security, c.want);
    EXPECT_EQ((*a)->smtp_security, Security::Starttls);
  }
  EXPECT_EQ(security_text(Security::ImplicitTls), "tls");
  EXPECT_EQ(security_text(Security::Starttls), "starttls");
}

TEST_F(AccountsTest, RowMapping) {
  raw_row("a", "993", "tls");
  // Maps the first row of a query written by the test, which lets it hand account_from_row a value
  // such as NULL in a chosen column.
  auto read = [&](const std::string& query) -> Result<Account> {
    auto lk = store_.lock();
    auto st = lk->prepare(query);
    if (!st) return fail(st.error());
    EXPECT_TRUE(*st->step());
    return account_from_row(*st);
  };
  // The mapping goes by position, so this order matters: name is index 1 and imap_port index 4,
  // the numbers the errors below quote. Auth comes last and is supplied by the query.
  const std::string cols = "id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,smtp_security,"
                           "username,color,created_at";
  auto null_auth = read("SELECT " + cols + ",NULL FROM accounts");
  ASSERT_TRUE(null_auth) << display(null_auth.error());
  EXPECT_EQ(null_auth->auth, "heslo");
  EXPECT_EQ(null_auth->color, "#C4362C");

  // SQLite keeps a blob as a blob whatever the column's declared type, so the mapping meets a type
  // it must refuse.
  sql("UPDATE accounts SET name = X'00' WHERE id = 'a'");
  auto bad_type = account_get(store_, "a");
  ASSERT_FALSE(bad_type);
  EXPECT_EQ(display(bad_type.error()), "databáza: Invalid column type Blob at index: 1, name: name");
  // Makes row a readable again; otherwise the list below would stop at its name and not reach the
  // port of row b.
  sql("UPDATE accounts SET name = 'n' WHERE id = 'a'");

  // SQLite stores 70000 without complaint, but a port ends at 65535. One such row fails the whole
  // list instead of being left out.
  raw_row("b", "70000", "tls", "2021-01-01 00:00:00");
  auto list = account_list(store_);
  ASSERT_FALSE(list);
  EXPECT_EQ(display(list.error()), "databáza: Integer 70000 out of range at index 4");
  raw_row("c", "'x'", "tls");
  auto text_port = account_get(store_, "c");
  ASSERT_FALSE(text_port);
  EXPECT_EQ(display(text_port.error()), "databáza: Invalid column type Text at index: 4, name: imap_port");
}

TEST_F(AccountsTest, ListIsOldestFirst) {
  auto empty = account_list(store_);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  // Neither the order of insertion nor that of the ids (mid, new, old) is the expected one, so the
  // result can come from created_at alone.
  raw_row("mid", "1", "tls", "2022-05-05 10:00:00");
  raw_row("new", "1", "tls", "2024-01-01 00:00:00");
  raw_row("old", "1", "tls", "2019-12-31 23:59:59");
  auto list = account_list(store_);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].id, "old");
  EXPECT_EQ((*list)[1].id, "mid");
  EXPECT_EQ((*list)[2].id, "new");
}

TEST_F(AccountsTest, DeleteRemovesSecretsAndCachedMailButKeepsTheOutbox) {
  auto a = account_insert(store_, form());
  auto other = account_insert(store_, form("Iný"));
  ASSERT_TRUE(a && other);
  // The token's key is made from the address, not the account id, so deleting has to know the
  // account's email.
  ASSERT_TRUE(vault_set(google_token_key("jana@firma.sk"), R"({"token":"t"})"));
  // Both accounts get the same rows, so the totals checked after the delete show whether it kept
  // to one account id.
  for (const auto* acc : {&*a, &*other}) {
    sql("INSERT INTO messages (account_id, folder, uid) VALUES ('" + acc->id + "', 'INBOX', 1), ('" + acc->id +
        "', 'Sent', 2)");
    sql("INSERT INTO bodies (account_id, folder, uid, text) VALUES ('" + acc->id + "', 'INBOX', 1, 'ahoj')");
    sql("INSERT INTO kept_folders VALUES ('" + acc->id + "', 0, 'INBOX', 'INBOX', '/', 'INBOX', 0, 1, 'personal')");
  }
  sql("INSERT INTO outbox (account_id, message, send_at) VALUES ('" + a->id + "', '{}', '2030-01-01T00:00:00+00:00')");
  // More cached mail than one batch of the delete takes.
  sql("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 12002) "
      "INSERT INTO messages (account_id, folder, uid) SELECT '" +
      a->id + "', 'Archív', i FROM n");

  ASSERT_TRUE(account_delete(store_, a->id));
  EXPECT_FALSE(account_get(store_, a->id).value());
  // Two messages from the loop and 12000 from the recursive query (uid 3 to 12002) must all be
  // gone, so the delete has to go on after its first batch.
  EXPECT_EQ(count("SELECT count(*) FROM messages WHERE account_id = '" + a->id + "'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM bodies WHERE account_id = '" + a->id + "'"), 0);
  // Counts the whole table: what is left is the other account's INBOX and Sent messages.
  EXPECT_EQ(count("SELECT count(*) FROM messages"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM bodies"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM kept_folders WHERE account_id = '" + other->id + "'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM kept_folders"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM outbox"), 1);
  EXPECT_FALSE(vault_get(a->id));
  EXPECT_FALSE(vault_get(google_token_key("jana@firma.sk")));
  EXPECT_EQ(vault_get(other->id).value_or("<none>"), "tajne-heslo");

  auto missing = account_delete(store_, "no-such-id");
  ASSERT_FALSE(missing);
  EXPECT_EQ(display(missing.error()), error_kind_text(ErrorId::AccountMissing));
  EXPECT_EQ(vault_get(other->id).value_or("<none>"), "tajne-heslo");
}

TEST_F(AccountsTest, VaultFailureWhileDeletingDeletesNoRow) {
  auto a = account_insert(store_, form());
  ASSERT_TRUE(a);
  // Set after the insert, so the password was stored normally and the failure hits the delete.
  mem_->fail_with(credential_platform_failure("busy"));
  auto d = account_delete(store_, a->id);
  ASSERT_FALSE(d);
  EXPECT_EQ(display(d.error()), "trezor hesiel: kľúčenka systému zlyhala — odomkni kľúčenku a skús to znova („Platform secure storage failure: busy“)");
  // With the row still there, the account stays visible and the delete can be tried again.
  EXPECT_TRUE(account_get(store_, a->id).value());
}

TEST_F(AccountsTest, ImportAddsNewAccountsWithTheImportTimeAndLeavesExistingOnes) {
  auto a = account_insert(store_, form());
  ASSERT_TRUE(a);
  // Same id, other name: the import reports success but must not overwrite the row.
  Account same = *a;
  same.name = "Prepísané";
  ASSERT_TRUE(accounts_import(store_, same));
  EXPECT_EQ(account_get(store_, a->id).value()->name, "Jana");

  Account incoming = *a;
  incoming.id = "5f0c3c2e-1a2b-4c3d-8e4f-0123456789ab";
  // An old time on purpose: had the import kept it, the comparison with the first account's time
  // would fail.
  incoming.created_at = "2001-01-01 00:00:00";
  ASSERT_TRUE(accounts_import(store_, incoming));
  auto got = account_get(store_, incoming.id).value();
  ASSERT_TRUE(got);
  EXPECT_GE(got->created_at, a->created_at);  // stamped now, after the first insert
  EXPECT_EQ(got->email, incoming.email);
  EXPECT_FALSE(vault_get(incoming.id));
}

}  // namespace
}  // namespace tarvion
