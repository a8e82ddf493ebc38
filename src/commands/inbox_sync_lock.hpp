// One sync of an account's INBOX at a time. The timer's sync and a click can run together
// on the blocking pool; each reads the cached UIDs before it stores the fetched headers,
// so two interleaved syncs would both see the same mail as new and hand it to the spam
// pass and the rules twice. The second waits and then finds the mail already cached.
#pragma once

#include <mutex>
#include <string_view>

namespace tarvion::app {

// Held from the header fetch until the new-mail pass has run.
std::unique_lock<std::mutex> lock_inbox_sync(std::string_view account_id);

}  // namespace tarvion::app
