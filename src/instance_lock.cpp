#include "instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace tarvion::app {

namespace {

std::string read_all(int fd) {
  std::string text;
  char buf[256];
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0 || text.size() > 4096) break;
    text.append(buf, static_cast<size_t>(n));
    at += n;
  }
  // Only what an address is made of reaches the terminal.
  std::erase_if(text, [](char c) { return c < 0x21 || c > 0x7e; });
  return text;
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  // The folder itself is locked: a lock file could be deleted under a running program, and
  // the next start would then take a lock of its own beside it.
  dir_fd_ = ::open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) return;
  int r;
  do r = ::flock(dir_fd_, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r == 0) {
    address_fd_ = ::openat(dir_fd_, kLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // What an earlier holder wrote is not this process's address.
    if (address_fd_ >= 0) (void)!::ftruncate(address_fd_, 0);
    return;
  }
  if (errno == EWOULDBLOCK) {
    refused_ = true;
    if (int fd = ::openat(dir_fd_, kLockFile, O_RDONLY | O_CLOEXEC | O_NOFOLLOW); fd >= 0) {
      running_address_ = read_all(fd);
      ::close(fd);
    }
  }
  ::close(dir_fd_);
  dir_fd_ = -1;
}

InstanceLock::~InstanceLock() {
  if (address_fd_ >= 0) {
    // The next holder finds no address of a process that is gone.
    (void)!::ftruncate(address_fd_, 0);
    ::close(address_fd_);
  }
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

void InstanceLock::note_address(std::string_view address) const {
  if (address_fd_ < 0) return;
  if (::ftruncate(address_fd_, 0) != 0) return;
  (void)!::pwrite(address_fd_, address.data(), address.size(), 0);
}

std::string already_running_text(const InstanceLock& lock) {
  std::string text = "Tarvion už beží";
  if (!lock.running_address().empty()) text += ": " + lock.running_address();
  return text;
}

}  // namespace tarvion::app
