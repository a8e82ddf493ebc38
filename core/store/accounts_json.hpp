// JSON forms of accounts, on the program's strict reader and compact writer: the account
// as the front end receives it and the settings sync carries it, the connection security
// value, and the account form read from command arguments. No form holds a password
// except AccountInput on the way in; it is never written out.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "store/accounts.hpp"
#include "base/json_read.hpp"
#include "base/json_write.hpp"

namespace tarvion::json {

template <>
struct EnumNames<Security> {
  static constexpr std::array names{std::pair{std::string_view("tls"), Security::ImplicitTls},
                                    std::pair{std::string_view("starttls"), Security::Starttls}};
};

// Security reads from "tls" or "starttls" (exactly), or from an object whose one key is
// one of them with the value null; written as the text.
template <>
struct Codec<Security> {
  static Step read(Text& in, Security& out);
  static Step read(const Value& v, Security& out);
};

template <>
struct Record<Account> {
  static constexpr std::string_view name = "Account";
  static Account absent() {
    Account a;
    a.auth = default_auth();
    return a;
  }
  static constexpr auto members = std::tuple{
      req("id", &Account::id),
      req("name", &Account::name),
      req("email", &Account::email),
      req("imap_host", &Account::imap_host),
      req("imap_port", &Account::imap_port),
      req("imap_security", &Account::imap_security),
      req("smtp_host", &Account::smtp_host),
      req("smtp_port", &Account::smtp_port),
      req("smtp_security", &Account::smtp_security),
      req("username", &Account::username),
      req("color", &Account::color),
      req("created_at", &Account::created_at),
      opt("auth", &Account::auth),
      opt("authserv_id", &Account::authserv_id),
  };
};

template <>
struct Record<AccountInput> {
  static constexpr std::string_view name = "AccountInput";
  static constexpr auto members = std::tuple{
      req("name", &AccountInput::name),
      req("email", &AccountInput::email),
      req("imap_host", &AccountInput::imap_host),
      req("imap_port", &AccountInput::imap_port),
      opt("imap_security", &AccountInput::imap_security),
      req("smtp_host", &AccountInput::smtp_host),
      req("smtp_port", &AccountInput::smtp_port),
      opt("smtp_security", &AccountInput::smtp_security),
      req("username", &AccountInput::username),
      req("password", &AccountInput::password),
      opt("color", &AccountInput::color),
      opt("auth", &AccountInput::auth),
      opt("authserv_id", &AccountInput::authserv_id),
  };
};

}  // namespace tarvion::json

namespace tarvion {

// One Security from a parsed JSON value.
json::Read<Security> read_security_json(const json::Value& v);
// The accounts array of the settings-sync document (any fault fails the whole array).
json::Read<std::vector<Account>> account_from_json(std::string_view text);
json::Read<std::vector<Account>> account_from_json_value(const json::Value& v);
// The account form from the command argument `input`.
json::Read<AccountInput> read_account_input(const json::Value& v);

// The fourteen keys in field order, compact; ports as numbers.
std::string account_to_text(const Account& a);
json::Value account_to_json(const Account& a);

}  // namespace tarvion
