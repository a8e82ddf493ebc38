#include "mail/inbox_sync_lock.hpp"

#include <map>
#include <memory>
#include <string>

namespace tarvion {

std::unique_lock<std::timed_mutex> lock_inbox_sync(std::string_view account_id, std::chrono::milliseconds wait) {
  // One mutex per account id ever synced in this run; a handful, so none is dropped.
  static std::mutex registry_mutex;
  static std::map<std::string, std::unique_ptr<std::timed_mutex>, std::less<>> locks;
  std::timed_mutex* m = nullptr;
  {
    std::lock_guard lk(registry_mutex);
    auto it = locks.find(account_id);
    if (it == locks.end()) it = locks.emplace(std::string(account_id), std::make_unique<std::timed_mutex>()).first;
    m = it->second.get();
  }
  std::unique_lock lock(*m, std::defer_lock);
  (void)lock.try_lock_for(wait);
  return lock;
}

CoreError inbox_sync_busy_error() {
  return filled_error(CoreErrorKind::Other, ErrorId::SyncBusy);
}

}  // namespace tarvion
