// The parts of the account commands that tests reach without the dispatch.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "store/accounts.hpp"
#include "base/core_error.hpp"
#include "store/store.hpp"

namespace tarvion::app {

// "test-" and the Unix time in nanoseconds (0 before 1970).
std::string test_account_key(std::chrono::system_clock::time_point now);
// Every form field copied; created_at stays empty.
Account account_from_input(const AccountInput& in, std::string id);
// Stores the form's password under a temporary key, runs the login check with an account
// of that id, and removes the key whatever the check gave.
Status test_account(const AccountInput& input, const std::function<Status(const Account&)>& check_login);
// Ids of the non-Google accounts whose password cannot be read, in account order.
Result<std::vector<std::string>> accounts_missing_password(const Store& store);

}  // namespace tarvion::app
