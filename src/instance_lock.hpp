// One process per data directory. Two processes on one store would each run a scheduler
// and each sync the same folders; the store itself would stay whole, but nothing else
// keeps them apart. The first start holds an exclusive flock on the data directory itself for
// as long as it lives (the kernel lets it go with the process, however it ends); a later
// start finds it held and ends with "Tarvion už beží". A held lock is therefore proof that
// the holder lives, and a free one that no process on the folder does.
//
// The holder writes its browser-mode address (http://127.0.0.1:PORT/, never the token)
// into "tarvion.lock" beside tarvion.sqlite, so that a second start can say where the
// running one is; that file only informs, deleting it takes no lock away.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvion::app {

inline constexpr const char* kLockFile = "tarvion.lock";

class InstanceLock {
 public:
  // Takes the lock of `data_dir` (made when missing). A lock file that cannot be made or
  // opened is not a refusal: the store's own opening then says what is wrong with the
  // folder.
  explicit InstanceLock(const std::filesystem::path& data_dir);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Another process holds the directory.
  bool refused() const { return refused_; }
  // This process holds it.
  bool held() const { return dir_fd_ >= 0; }
  // With refused(): the running one's address, empty when it has none (the window).
  const std::string& running_address() const { return running_address_; }
  // The holder's address for a later start to print; nothing without the lock.
  void note_address(std::string_view address) const;

 private:
  int dir_fd_ = -1;
  int address_fd_ = -1;
  bool refused_ = false;
  std::string running_address_;
};

// "Tarvion už beží", with the address when there is one.
std::string already_running_text(const InstanceLock& lock);

}  // namespace tarvion::app
