// One sync of an account's INBOX at a time. The timer's sync and a click can run together
// on the blocking pool; each reads the cached UIDs before it stores the fetched headers,
// so two interleaved syncs would both see the same mail as new and hand it to the spam
// pass and the rules twice. The second waits and then finds the mail already cached.
//
// The wait is bounded: the sync ahead ends by its IMAP deadline, and a sync that still
// finds the turn taken after kInboxSyncWait gives up with an error rather than queue
// behind it for ever.
//
// The turn is not a mutex: a sync that answers first hands it on to the new-mail pass
// that runs after the answer, on another thread, and that thread gives it back.
#pragma once

#include <chrono>
#include <semaphore>
#include <string_view>
#include <utility>

#include "base/core_error.hpp"

namespace tarvion {

// Longer than one IMAP operation may take (its deadline, after a connection that may take
// its own time-out per address), so only a sync that hangs outside IMAP is given up on.
inline constexpr std::chrono::milliseconds kInboxSyncWait{200'000};

// An account's INBOX sync turn, given back when the holder goes (or at unlock()), from
// whichever thread holds it then. Empty when the turn was not had.
class InboxSyncTurn {
 public:
  InboxSyncTurn() = default;
  explicit InboxSyncTurn(std::binary_semaphore* held) : held_(held) {}
  InboxSyncTurn(InboxSyncTurn&& o) noexcept : held_(std::exchange(o.held_, nullptr)) {}
  InboxSyncTurn& operator=(InboxSyncTurn&& o) noexcept {
    if (this != &o) {
      unlock();
      held_ = std::exchange(o.held_, nullptr);
    }
    return *this;
  }
  InboxSyncTurn(const InboxSyncTurn&) = delete;
  InboxSyncTurn& operator=(const InboxSyncTurn&) = delete;
  ~InboxSyncTurn() { unlock(); }

  explicit operator bool() const { return held_ != nullptr; }
  void unlock() {
    if (held_) std::exchange(held_, nullptr)->release();
  }

 private:
  std::binary_semaphore* held_ = nullptr;
};

// Held from the header fetch until the new-mail pass has run; empty when the turn was
// still taken after `wait`.
InboxSyncTurn lock_inbox_sync(std::string_view account_id, std::chrono::milliseconds wait = kInboxSyncWait);
// What a sync answers when the lock was still taken.
CoreError inbox_sync_busy_error();

}  // namespace tarvion
