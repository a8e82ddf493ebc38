// The two front-end commands of the settings document, as plain functions for the
// command dispatch to register. Each answers the document as JSON text or the error
// text that the front end shows unchanged.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "base/json_read.hpp"
#include "profile/profile.hpp"
#include "profile/profile_sync.hpp"
#include "store/store.hpp"

namespace tarvion {

using CommandAnswer = std::expected<std::string, std::string>;  // JSON text or error text

// Synchronous: the stored document (or the built-in one).
CommandAnswer get_profile(const Store& store);

// Asynchronous: reads argument "profile" of `args` and the optional "zmenene", the names
// of the members the front end changed (refused with the dispatch's "invalid args …"
// text, or an unknown name with "neznáma časť profilu: …", before anything is stored),
// then runs set_profile_members: with the names given, or every member the front end
// writes when they are absent.
CommandAnswer set_profile(const Store& store, const json::Value& args, const SyncRunner& sync = {});

// Applies the named members of `p` to the document read anew under the SyncLock and the
// profile lock, and saves it with a new stamp; what the front end does not name (and the
// back end's own members: devices, snoozes) stays as stored, so a copy pulled, imported
// or snoozed since the front end read its own is kept. An unreadable stored document has
// nothing to keep and is replaced by `p`. When sync is configured and `sync` is given, runs one exchange after a save (its outcome is dropped:
// the exchange records it itself); answers the document as stored afterwards.
CommandAnswer set_profile_members(const Store& store, const Profile& p, const std::vector<std::string>& members,
                                  const SyncRunner& sync = {});

// set_profile_members with every member the front end writes.
CommandAnswer set_profile_document(const Store& store, const Profile& p, const SyncRunner& sync = {});

}  // namespace tarvion
