// The user's paired devices: the list, and the revocation of one device's token. The
// revocation's reply may be any JSON value; only {"toto": true} means "this device".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "base/json_read.hpp"
#include "kabrix/kabrix_zariadenia.hpp"

namespace tarvion {

Result<std::vector<KabrixZariadenie>> kabrix_devices(std::string_view base);

// DELETE "/api/tarvion/moje-zariadenia/{id}": whether the revoked device is the one that
// asked. A reply that is not JSON fails with the reader's text alone (the platform has
// already revoked the token then).
Result<bool> kabrix_device_remove(std::string_view base, int64_t id);

// True only for a JSON object whose member "toto" is the boolean true.
bool reply_names_this_device(const json::Value& reply);

}  // namespace tarvion
