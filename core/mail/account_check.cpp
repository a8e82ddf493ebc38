#include "mail/account_check.hpp"

#include "vault/vault.hpp"

namespace tarvion {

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
  // The verdict names the side, so each side's text goes without its place before it.
  if (!imap && !smtp) {
    // One wrong password refused twice is one sentence with one next step.
    if (imap.error().id == ErrorId::LoginRefused && smtp.error().id == ErrorId::LoginRefused) {
      std::string words = imap.error().outside;
      if (!smtp.error().outside.empty()) words += (words.empty() ? "" : " · ") + smtp.error().outside;
      return fail(kinded_error(CoreErrorKind::Other, ErrorId::LoginRefusedBoth, words));
    }
    return fail(filled_error(CoreErrorKind::Other, ErrorId::LoginTestBoth, {imap.error().text, smtp.error().text}));
  }
  if (!imap) return fail(filled_error(CoreErrorKind::Other, ErrorId::LoginTestReceive, {imap.error().text}));
  return fail(filled_error(CoreErrorKind::Other, ErrorId::LoginTestSend, {smtp.error().text}));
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

}  // namespace tarvion
