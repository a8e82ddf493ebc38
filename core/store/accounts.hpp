// Mail accounts: one row of table `accounts` each, with the password in the vault under
// the account's id and never in the database. Operations that touch both finish their
// vault call before they lock the store, so the two locks are never held together; a
// concurrent reader may see the state between the two steps (a password without its
// row while adding, a row without its password while deleting).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "store/db.hpp"
#include "store/store.hpp"

namespace tarvion {

// Connection security of an IMAP or SMTP server.
enum class Security { ImplicitTls, Starttls };

// Exactly "starttls" is Starttls; every other text (other spellings included) ImplicitTls.
Security parse_security(std::string_view text);
// "tls" or "starttls".
std::string_view security_text(Security s);

inline constexpr const char* kDefaultAccountColor = "#C4362C";
inline constexpr const char* kDefaultAuth = "heslo";
inline constexpr const char* kGoogleAuth = "google";
std::string default_auth();

struct Account {
  std::string id;  // UUID v4; the vault key of the password
  std::string name;
  std::string email;
  std::string imap_host;
  uint16_t imap_port = 0;
  Security imap_security = Security::ImplicitTls;
  std::string smtp_host;
  uint16_t smtp_port = 0;
  Security smtp_security = Security::ImplicitTls;
  std::string username;
  std::string color;
  std::string created_at;  // set by the table default, SQLite's "YYYY-MM-DD HH:MM:SS"
  std::string auth;        // "heslo" or "google"
  // The authserv-id(s) of the account's own receiving server, whose results headers alone
  // verify a sender (analysis/authserv.hpp); empty: the default for the account's servers.
  std::string authserv_id;

  bool operator==(const Account&) const = default;
};

// The account form sent to add, update or test an account. The defaults are the values
// of keys the form may leave out.
struct AccountInput {
  std::string name;
  std::string email;
  std::string imap_host;
  uint16_t imap_port = 0;
  Security imap_security = Security::ImplicitTls;
  std::string smtp_host;
  uint16_t smtp_port = 0;
  Security smtp_security = Security::Starttls;
  std::string username;
  std::string password;  // may be empty; goes to the vault only
  std::string color = kDefaultAccountColor;
  std::string auth = kDefaultAuth;
  std::string authserv_id;
};

// Other "účet sa nezapísal": the inserted row could not be read back.
CoreError account_not_written_error();
// Other "účet už v Tarvione nie je".
CoreError account_missing_error();

// Columns 0-13 of the account queries; a wrong column type or a port outside 0-65535 is Db.
Result<Account> account_from_row(const db::Statement& row);

// Stores the password (even an empty one) under a new id, then inserts the row.
Result<Account> account_insert(const Store& store, const AccountInput& input);
// Replaces the password only when the input's is not empty. Unknown id: Other "účet už v Tarvione nie je".
Result<Account> account_update(const Store& store, std::string_view id, const AccountInput& input);
Result<std::optional<Account>> account_get(const Store& store, std::string_view id);
// The account of `id`; an unknown id is account_missing_error.
Result<Account> account_get_existing(const Store& store, std::string_view id);
// Oldest first.
Result<std::vector<Account>> account_list(const Store& store);
// Removes the password and the cached Google token from the vault, then the account's
// cached headers and bodies and its row. An unknown id fails with "účet už v Tarvione nie je" and
// touches nothing.
Status account_delete(const Store& store, std::string_view id);
// Adds an account arriving with the synchronised settings; an existing id is left as it
// is. `created_at` is not carried over: the import time is stamped.
Status accounts_import(const Store& store, const Account& account);

}  // namespace tarvion
