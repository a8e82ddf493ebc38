// A loopback port that refuses every connection for as long as the test holds it.
// A port that was merely free a moment ago is no such thing: a peer of a test running beside
// this one can be given it by the kernel, and then gets this test's requests (and counts
// them). A socket bound without listening keeps the port for this process, and the kernel
// answers a connection to it with a reset, as for any closed port. No SO_REUSEADDR: with it
// on both sides Linux would let another socket share the port.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace tarvion::testing {

class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port_ = ntohs(addr.sin_port);
  }
  ~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  uint16_t port() const { return port_; }  // 0 if no port could be held

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace tarvion::testing
