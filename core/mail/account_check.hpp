// Whether an account can log in: the login test of a form not yet saved (under a temporary
// vault key, removed however the test ends) and the accounts whose password is missing.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "store/accounts.hpp"
#include "base/core_error.hpp"
#include "store/store.hpp"

namespace tarvion {

// "test-" and the Unix time in nanoseconds (0 before 1970).
std::string test_account_key(std::chrono::system_clock::time_point now);
// Every form field copied; created_at stays empty.
Account account_from_input(const AccountInput& in, std::string id);
using LoginTest = std::function<Status(const Account&)>;
// Stores the form's password under a temporary key, runs both login checks (receiving, then
// sending) with an account of that id, and removes the key whatever they gave. A failure
// names which server fails (Other, with each side's text).
Status test_account(const AccountInput& input, const LoginTest& check_imap, const LoginTest& check_smtp);
// The answer of the two checks: nothing when both passed, else the Slovak text naming the side
// that fails.
Status login_test_verdict(const Status& imap, const Status& smtp);
// Ids of the non-Google accounts whose password cannot be read, in account order.
Result<std::vector<std::string>> accounts_missing_password(const Store& store);

}  // namespace tarvion
