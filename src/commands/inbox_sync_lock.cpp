#include "commands/inbox_sync_lock.hpp"

#include <map>
#include <memory>
#include <string>

namespace tarvion::app {

std::unique_lock<std::mutex> lock_inbox_sync(std::string_view account_id) {
  // One mutex per account id ever synced in this run; a handful, so none is dropped.
  static std::mutex registry_mutex;
  static std::map<std::string, std::unique_ptr<std::mutex>, std::less<>> locks;
  std::mutex* m = nullptr;
  {
    std::lock_guard lk(registry_mutex);
    auto it = locks.find(account_id);
    if (it == locks.end()) it = locks.emplace(std::string(account_id), std::make_unique<std::mutex>()).first;
    m = it->second.get();
  }
  return std::unique_lock(*m);
}

}  // namespace tarvion::app
