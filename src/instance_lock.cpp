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
  fd_ = ::open((data_dir / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  int r;
  do r = ::flock(fd_, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r == 0) {
    // What an earlier holder wrote is not this process's address.
    (void)!::ftruncate(fd_, 0);
    return;
  }
  if (errno == EWOULDBLOCK) {
    refused_ = true;
    running_address_ = read_all(fd_);
  }
  ::close(fd_);
  fd_ = -1;
}

InstanceLock::~InstanceLock() {
  if (fd_ < 0) return;
  // The next holder finds no address of a process that is gone.
  (void)!::ftruncate(fd_, 0);
  ::close(fd_);
}

void InstanceLock::note_address(std::string_view address) const {
  if (fd_ < 0) return;
  if (::ftruncate(fd_, 0) != 0) return;
  (void)!::pwrite(fd_, address.data(), address.size(), 0);
}

std::string already_running_text(const InstanceLock& lock) {
  std::string text = "Tarvion už beží";
  if (!lock.running_address().empty()) text += ": " + lock.running_address();
  return text;
}

}  // namespace tarvion::app
