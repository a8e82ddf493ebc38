// Mail account commands: the list, adding, changing and deleting an account, a login
// test of an unsaved form, the accounts without a stored password, and the server guess
// that prefills the form.
#include <chrono>
#include <string>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "commands/ucty.hpp"
#include "store/accounts.hpp"
#include "store/accounts_json.hpp"
#include "mail/imap_client_messages.hpp"
#include "base/json_write.hpp"
#include "mail/server_guess.hpp"
#include "mail/smtp_check.hpp"
#include "vault/vault.hpp"

namespace tarvion::app {

namespace {

// Removes the temporary secret however the test ends, an exception included.
class TemporarySecret {
 public:
  explicit TemporarySecret(std::string key) : key_(std::move(key)) {}
  TemporarySecret(const TemporarySecret&) = delete;
  TemporarySecret& operator=(const TemporarySecret&) = delete;
  ~TemporarySecret() { (void)vault_remove(key_); }
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

}  // namespace

std::string test_account_key(std::chrono::system_clock::time_point now) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  return "test-" + std::to_string(ns < 0 ? 0 : ns);
}

Account account_from_input(const AccountInput& in, std::string id) {
  Account a;
  a.id = std::move(id);
  a.name = in.name;
  a.email = in.email;
  a.imap_host = in.imap_host;
  a.imap_port = in.imap_port;
  a.imap_security = in.imap_security;
  a.smtp_host = in.smtp_host;
  a.smtp_port = in.smtp_port;
  a.smtp_security = in.smtp_security;
  a.username = in.username;
  a.color = in.color;
  a.auth = in.auth;
  return a;
}

Status login_test_verdict(const Status& imap, const Status& smtp) {
  if (imap && smtp) return {};
  if (!imap && !smtp)
    return fail(other_error("Prijímanie pošty (IMAP) nefunguje: " + core_error_display(imap.error()) +
                            " · Odosielanie (SMTP) nefunguje: " + core_error_display(smtp.error())));
  if (!imap)
    return fail(other_error("Prijímanie pošty (IMAP) nefunguje: " + core_error_display(imap.error()) +
                            " · Odosielanie (SMTP) funguje."));
  return fail(other_error("Prijímanie pošty (IMAP) funguje, odosielanie (SMTP) nie: " +
                          core_error_display(smtp.error())));
}

Status test_account(const AccountInput& input, const LoginTest& check_imap, const LoginTest& check_smtp) {
  // Set before the guard exists would leave the secret behind on a throw; the guard
  // removes the key also when storing it failed half way.
  TemporarySecret secret(test_account_key(std::chrono::system_clock::now()));
  if (auto st = vault_set(secret.key(), input.password); !st) return st;
  const Account account = account_from_input(input, secret.key());
  // Both sides are tried, so that one test says all that is wrong.
  Status imap = check_imap(account);
  Status smtp = check_smtp(account);
  return login_test_verdict(imap, smtp);
}

Result<std::vector<std::string>> accounts_missing_password(const Store& store) {
  auto accounts = account_list(store);
  if (!accounts) return std::unexpected(accounts.error());
  std::vector<std::string> ids;
  for (const auto& a : *accounts) {
    if (a.auth == kGoogleAuth) continue;
    if (!vault_get(a.id)) ids.push_back(a.id);
  }
  return ids;
}

void register_account_commands(CommandTable& t) {
  t.add("list_accounts", Run::Sync, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(account_list(store));
  }));
  t.add("add_account", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto input = inv.args.required<AccountInput>("input");
    if (!input) return std::unexpected(input.error());
    auto account = account_insert(store, *input);
    if (!account) return failed(account.error());
    return account_to_json(*account);
  }));
  t.add("update_account", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("id");
    if (!id) return std::unexpected(id.error());
    auto input = inv.args.required<AccountInput>("input");
    if (!input) return std::unexpected(input.error());
    auto account = account_update(store, *id, *input);
    if (!account) return failed(account.error());
    return account_to_json(*account);
  }));
  t.add("delete_account", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("id");
    if (!id) return std::unexpected(id.error());
    if (auto st = account_delete(store, *id); !st) return failed(st.error());
    return Json(nullptr);
  }));
  t.add("test_account", Run::Async, [](Invocation& inv) -> Answer {
    auto input = inv.args.required<AccountInput>("input");
    if (!input) return std::unexpected(input.error());
    auto st = test_account(
        *input, [](const Account& a) { return imap_check_login(a); },
        [](const Account& a) { return smtp_check_login(a, account_secret); });
    if (!st) return failed(st.error());
    return Json(true);
  });
  t.add("accounts_missing_password", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(accounts_missing_password(store));
  }));
  t.add("guess_servers", Run::Sync, [](Invocation& inv) -> Answer {
    auto email = inv.args.required<std::string>("email");
    if (!email) return std::unexpected(email.error());
    return json::to_value(guess_servers(*email));
  });
}

}  // namespace tarvion::app
