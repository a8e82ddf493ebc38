// The devices paired with the companion platform, and revoking one of them. Revoking this
// device ends its pairing here as unpairing does and, when asked (`wipe`), clears the device of its mail
// accounts (with their tokens) and switches its settings sync off first, waiting for a
// sync that is running. Answers the settings document as stored afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core_error.hpp"
#include "kabrix/kabrix_zariadenia_api.hpp"
#include "profile/profile.hpp"
#include "store/store.hpp"

namespace tarvion {

// The devices the platform at the address in the settings document lists.
Result<std::vector<KabrixZariadenie>> paired_devices(const Store& store);
Result<Profile> revoke_kabrix_device(const Store& store, int64_t id, bool wipe);

}  // namespace tarvion
