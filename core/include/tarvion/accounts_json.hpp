// JSON forms of accounts: what the front end receives, what the settings sync carries,
// and the account form read from command arguments. The password never appears here.
#pragma once

#include <nlohmann/json.hpp>

#include "tarvion/accounts.hpp"

namespace tarvion {

// "tls" or "starttls".
nlohmann::ordered_json security_to_json(Security s);
// The thirteen keys in field order; ports as numbers.
nlohmann::ordered_json account_to_json(const Account& a);

}  // namespace tarvion
