/*
 * Opens TCP connections and moves bytes over them with blocking calls. tcp_connect resolves the
 * host, tries the addresses in list order through connect_one, and wraps the first connected
 * descriptor in a Socket, which owns it and closes it when destroyed. The connect limit ends with
 * the attempt; later reads and writes are bounded only by what set_timeouts gives the kernel.
 */
#include "tls/net_socket.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "tls/net_resolve.hpp"

namespace tarvion {

namespace {

// When SO_RCVTIMEO or SO_SNDTIMEO runs out, the kernel reports EAGAIN, which becomes ETIMEDOUT
// here.
int blocking_errno(int e) { return (e == EAGAIN || e == EWOULDBLOCK) ? ETIMEDOUT : e; }

// 1500 ms becomes 1 s and 500000 µs; tv_usec must stay below one million.
timeval to_timeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return tv;
}

// One attempt; answers the connected descriptor or the errno.
Result<int> connect_one(const addrinfo* ai, std::chrono::milliseconds timeout) {
  int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) return fail(os_io_error(errno));
  // Closes fd on each early return below; release() at the end hands it to the caller.
  Socket guard(fd);
  if (timeout.count() > 0) {
    int flags = fcntl(fd, F_GETFL);
    // Non-blocking, connect returns at once with EINPROGRESS and poll can bound the wait.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) return fail(os_io_error(errno));
      pollfd p{fd, POLLOUT, 0};
      int n;
      do n = ::poll(&p, 1, static_cast<int>(timeout.count()));
      while (n < 0 && errno == EINTR);
      if (n == 0) return fail(os_io_error(ETIMEDOUT));
      if (n < 0) return fail(os_io_error(errno));
      int err = 0;
      socklen_t len = sizeof err;
      // A refused connection also wakes poll, so the real outcome has to be read from SO_ERROR.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) return fail(os_io_error(err));
    }
    // Back to blocking: otherwise an idle read would get EAGAIN at once and be reported as a
    // time-out.
    fcntl(fd, F_SETFL, flags);
  } else if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
    return fail(os_io_error(errno));
  }
  return guard.release();
}

}  // namespace

Socket::~Socket() { close(); }

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this test, self-assignment would close the descriptor being kept.
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int Socket::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void Socket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status Socket::set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write) {
  timeval r = to_timeval(read), w = to_timeval(write);
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r) != 0 ||
      setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &w, sizeof w) != 0)
    return fail(os_io_error(errno));
  return {};
}

Result<size_t> Socket::read(std::span<uint8_t> buf) {
  for (;;) {
    ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return fail(os_io_error(blocking_errno(errno)));
  }
}

// send may take only part: if 4 of 10 bytes go, the loop continues with the other 6. The time
// limit applies to each send, and a failure can leave earlier bytes sent.
Status Socket::write_all(std::span<const uint8_t> data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
    ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_io_error(blocking_errno(errno)));
    }
    if (n == 0) return fail(io_error("failed to write whole buffer"));
    data = data.subspan(static_cast<size_t>(n));
  }
  return {};
}

Status Socket::write_all(std::string_view text) {
  return write_all(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Result<Socket> tcp_connect(const std::string& host, uint16_t port, ConnectOptions options) {
  auto list = resolve_addresses(host, port);
  if (!list) return fail(list.error());
  // Returned as it stands when the list is empty; otherwise each failed attempt replaces it.
  CoreError last = resolve_error("could not resolve to any addresses");
  for (const addrinfo* ai = list->get(); ai; ai = ai->ai_next) {
    auto fd = connect_one(ai, options.timeout);
    if (fd) return Socket(*fd);
    last = fd.error();
    if (options.first_address_only) break;
  }
  return fail(last);
}

}  // namespace tarvion
