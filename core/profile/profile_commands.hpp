// The two front-end commands of the settings document, as plain functions for the
// command dispatch to register. Each answers the document as JSON text or the error
// text that the front end shows unchanged.
#pragma once

#include <expected>
#include <string>

#include "base/json_read.hpp"
#include "profile/profile.hpp"
#include "profile/profile_sync.hpp"
#include "store/store.hpp"

namespace tarvion {

using CommandAnswer = std::expected<std::string, std::string>;  // JSON text or error text

// Synchronous: the stored document (or the built-in one).
CommandAnswer get_profile(const Store& store);

// Asynchronous: reads argument "profile" of `args` (refused with the dispatch's
// "invalid args …" text before anything is stored), then runs set_profile_document.
CommandAnswer set_profile(const Store& store, const json::Value& args, const SyncRunner& sync = {});

// Saves `p` with a new stamp, keeping the stored `snoozes` (snoozing and waking are
// back-end commands; the front end's list may be stale); when sync is configured and `sync` is given, runs one
// exchange (its outcome is dropped: the exchange records it itself); answers the document
// as stored afterwards.
CommandAnswer set_profile_document(const Store& store, const Profile& p, const SyncRunner& sync = {});

}  // namespace tarvion
