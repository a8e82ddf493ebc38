// Saving the front end's copy of the settings document: the members it changed are
// applied to the document read anew, then one exchange with the sync server may follow.
// Each answers the document as stored afterwards, a value the command turns into JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/core_error.hpp"
#include "profile/profile.hpp"
#include "profile/profile_sync.hpp"
#include "store/store.hpp"

namespace tarvion {

// The names of the members the front end changed (`changed`), or every member it writes
// when absent; an unknown name is refused with Other "neznáma časť profilu: …" before
// anything is stored. Then set_profile_members.
Result<Profile> save_front_end_profile(const Store& store, const Profile& p,
                                       const std::optional<std::vector<std::string>>& changed,
                                       const SyncRunner& sync = {});

// Applies the named members of `p` to the document read anew under the SyncLock and the
// profile lock, and saves it with a new stamp; what the front end does not name (and the
// back end's own members: devices, snoozes) stays as stored, so a copy pulled, imported
// or snoozed since the front end read its own is kept. An unreadable stored document has
// nothing to keep and is replaced by `p`. When sync is configured and `sync` is given,
// runs one exchange after a save (its outcome is dropped: the exchange records it
// itself); answers the document as stored afterwards.
Result<Profile> set_profile_members(const Store& store, const Profile& p, const std::vector<std::string>& members,
                                    const SyncRunner& sync = {});

// set_profile_members with every member the front end writes.
Result<Profile> set_profile_document(const Store& store, const Profile& p, const SyncRunner& sync = {});

}  // namespace tarvion
