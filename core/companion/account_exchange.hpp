// Mail accounts between this device and the companion platform: the import (with a login
// test of each account, reported back to the platform), the export of the local accounts,
// and the plan of what an import would do. The login test is handed in, so this folder
// stays above the store and below the mail protocols.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/core_error.hpp"
#include "base/json_read.hpp"
#include "store/accounts.hpp"
#include "store/store.hpp"

namespace tarvion {

using LoginCheck = std::function<Status(const Account&)>;

// One line per imported account, in the platform's order. `iba` empty: every account.
Result<std::vector<std::string>> import_kabrix_accounts(const Store& store, const std::vector<int64_t>& iba,
                                                        const LoginCheck& check_login);

// The one-line summary of what the platform stored.
Result<std::string> export_kabrix_accounts(const Store& store);

// One platform account and what an import would do with it: "novy" (no local account of
// that address), "rovnaky" (same hosts and name) or "aktualizuje".
struct PlannedAccount {
  int64_t id = 0;
  std::string nazov;
  std::string email;
  std::string imap_host;
  std::string smtp_host;
  std::string stav;
  std::optional<std::string> poznamka;
  std::string akcia;
};

struct AccountsPlan {
  std::string kabrix_url;
  std::string pouzivatel;
  std::vector<PlannedAccount> plan;
  std::vector<Account> lokalne;
};

Result<AccountsPlan> kabrix_accounts_plan(const Store& store);

// The same account on both sides: e-mails equal with ASCII letters folded.
bool same_account_email(std::string_view a, std::string_view b);

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::PlannedAccount> {
  using R = tarvion::PlannedAccount;
  static constexpr std::string_view name = "PlannedAccount";
  static constexpr auto members =
      std::tuple{req("id", &R::id),   req("nazov", &R::nazov),         req("email", &R::email),
                 req("imap_host", &R::imap_host), req("smtp_host", &R::smtp_host), req("stav", &R::stav),
                 req("poznamka", &R::poznamka), req("akcia", &R::akcia)};
};
