// Loading and saving the settings document whole, as the text of row 1 of table
// `profile`. Nothing is cached: every load reads and parses the row again.
#pragma once

#include <cstdint>
#include <functional>

#include "base/core_error.hpp"
#include "profile/profile.hpp"
#include "store/store.hpp"

namespace tarvion {

// The stored document; the built-in one while no row exists (nothing is written then).
// A stored text that cannot be read fails with Other("JSON: …") and is never replaced by
// the built-in document.
Result<Profile> load_profile(const Store& store);
// Stores a copy stamped with the current time in `updated_at`; `p` keeps its own stamp.
Status save_profile(const Store& store, const Profile& p);
// Stores `p` exactly as it is, `updated_at` included.
Status save_profile_json(const Store& store, const Profile& p);

// One load-change-save sequence of the back end, holding the process's profile lock from
// the load to the save, so that two such sequences (scheduler, command tasks) never lose
// each other's change. `change` returns whether it changed anything: false saves
// nothing. It must not start another update_profile (the lock is not recursive). The
// store lock is taken only inside load and save, always after the profile lock.
Status update_profile(const Store& store, const std::function<Result<bool>(Profile&)>& change);

// How many times this process has stored the document (any store, any writer). Whoever
// has to tell open views that the stored document changed compares it with the count it
// saw last.
uint64_t profile_saves();

// The profile lock alone, for a save that must not interleave with a sequence above.
class ProfileLock {
 public:
  ProfileLock();
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;
};

}  // namespace tarvion
