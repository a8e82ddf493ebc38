// One sync of an account's INBOX at a time. The timer's sync and a click can run together
// on the blocking pool; each reads the cached UIDs before it stores the fetched headers,
// so two interleaved syncs would both see the same mail as new and hand it to the spam
// pass and the rules twice. The second waits and then finds the mail already cached.
//
// The wait is bounded: the sync ahead ends by its IMAP deadline, and a sync that still
// finds the lock taken after kInboxSyncWait gives up with an error rather than queue
// behind it for ever.
#pragma once

#include <chrono>
#include <mutex>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

// Longer than one IMAP operation may take (its deadline, after a connection that may take
// its own time-out per address), so only a sync that hangs outside IMAP is given up on.
inline constexpr std::chrono::milliseconds kInboxSyncWait{200'000};

// Held from the header fetch until the new-mail pass has run; not owned when the lock was
// still taken after `wait`.
std::unique_lock<std::timed_mutex> lock_inbox_sync(std::string_view account_id,
                                                   std::chrono::milliseconds wait = kInboxSyncWait);
// What a sync answers when the lock was still taken.
CoreError inbox_sync_busy_error();

}  // namespace tarvion
