// Mail accounts between this client and the companion platform: the import (with a login
// test of each account reported back), the export of local accounts, and the overview
// of what an import would do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/core_error.hpp"
#include "base/json_read.hpp"
#include "store/accounts.hpp"
#include "store/store.hpp"

namespace tarvion::app {

using LoginCheck = std::function<Status(const Account&)>;

// One line per imported account, in the platform's order. `iba` empty: every account.
Result<std::vector<std::string>> import_kabrix_accounts(const Store& store, const std::vector<int64_t>& iba,
                                                        const LoginCheck& check_login);

// The one-line summary of what the platform stored.
Result<std::string> export_kabrix_accounts(const Store& store);

// {kabrix_url, pouzivatel, plan, lokalne}.
Result<json::Value> kabrix_accounts_plan(const Store& store);

// The same account on both sides: e-mails equal with ASCII letters folded.
bool same_account_email(std::string_view a, std::string_view b);

}  // namespace tarvion::app
