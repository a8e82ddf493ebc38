#include "mail/inbox_sync_lock.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tarvion {

InboxSyncTurn lock_inbox_sync(std::string_view account_id, std::chrono::milliseconds wait) {
  // One turn per account id ever synced in this run; a handful, so none is dropped.
  static std::mutex registry_mutex;
  static std::map<std::string, std::unique_ptr<std::binary_semaphore>, std::less<>> turns;
  std::binary_semaphore* turn = nullptr;
  {
    std::lock_guard lk(registry_mutex);
    auto it = turns.find(account_id);
    if (it == turns.end()) it = turns.emplace(std::string(account_id), std::make_unique<std::binary_semaphore>(1)).first;
    turn = it->second.get();
  }
  return turn->try_acquire_for(wait) ? InboxSyncTurn(turn) : InboxSyncTurn();
}

CoreError inbox_sync_busy_error() {
  return filled_error(CoreErrorKind::Other, ErrorId::SyncBusy);
}

}  // namespace tarvion
