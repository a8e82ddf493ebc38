/*
 * Opens a TCP connection and carries bytes over it under time-outs. TcpStream::connect resolves
 * the host, tries its addresses through connect_one and wraps the first socket that connects.
 * Reads and writes then share one pattern: wait_for polls until the socket is ready, and a call
 * that does not block moves what it can. Failures travel through errno until io_error_from_errno
 * turns them into an IoError, so errno must survive any cleanup in between.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "tarvion/imap/stream.hpp"

namespace tarvion::imap {

IoError io_error_from_errno(int errnum) {
  return IoError{std::string(std::strerror(errnum)) + " (os error " + std::to_string(errnum) + ")", errnum};
}

namespace {

// A negative time-out becomes -1, which poll takes as no limit. Values beyond the int range are
// cut to 0x7fffffff, about 24 days, so the cast cannot wrap.
int poll_timeout(std::chrono::milliseconds t) {
  auto ms = t.count();
  if (ms < 0) return -1;
  return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

// Waits until the socket is ready for `events`; false with errno ETIMEDOUT on time-out.
bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, poll_timeout(timeout));
    // Errors and hang-ups count as ready too; the caller's next socket call or SO_ERROR query
    // tells them apart.
    if (r > 0) return true;
    if (r == 0) {
      // poll leaves errno alone on a time-out, and callers read the reason from there.
      errno = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

// Splits milliseconds into seconds and microseconds: 1500 gives 1 s and 500000 us. A zero timeval
// means no time-out.
void set_socket_timeout(int fd, int option, std::chrono::milliseconds t) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(t.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((t.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// One non-blocking connect bounded by the time-out; answers the socket or -1 with errno.
int connect_one(const addrinfo& ai, std::chrono::milliseconds timeout) {
  int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol);
  if (fd < 0) return -1;
  int r;
  do r = ::connect(fd, ai.ai_addr, ai.ai_addrlen);
  while (r < 0 && errno == EINTR);
  if (r < 0 && errno == EINPROGRESS) {
    if (!wait_for(fd, POLLOUT, timeout)) {
      // close may overwrite errno, so the reason is kept across it.
      int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
    // A failed connect also makes the socket writable; SO_ERROR holds the real outcome.
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    r = err ? -1 : 0;
    if (err) errno = err;
  }
  if (r < 0) {
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  // Back to blocking mode, so a descriptor handed out by release() blocks; read_some and write_all
  // pass MSG_DONTWAIT themselves.
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

// The connect time-out applies to each address in turn, so several dead addresses add up. When
// none connects, the error of the last one is reported.
std::expected<std::unique_ptr<TcpStream>, IoError> TcpStream::connect(const std::string& host, std::uint16_t port,
                                                                       TcpOptions options) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) {
    // EAI_SYSTEM means the reason is in errno; other resolver codes have their own text and no
    // errno number.
    if (rc == EAI_SYSTEM) return std::unexpected(io_error_from_errno(errno));
    return std::unexpected(IoError{::gai_strerror(rc), 0});
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(list, ::freeaddrinfo);
  std::optional<IoError> last;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    int fd = connect_one(*ai, options.connect_timeout);
    if (fd >= 0) return std::make_unique<TcpStream>(fd, options);
    last = io_error_from_errno(errno);
  }
  if (last) return std::unexpected(*last);
  return std::unexpected(IoError{"could not resolve to any addresses", 0});
}

// Takes ownership of the descriptor; the destructor closes it unless release() gave it away.
TcpStream::TcpStream(int fd, TcpOptions options) : fd_(fd), options_(options) {
  set_socket_timeout(fd_, SO_RCVTIMEO, options_.read_timeout);
  set_socket_timeout(fd_, SO_SNDTIMEO, options_.write_timeout);
}

TcpStream::~TcpStream() {
  if (fd_ >= 0) ::close(fd_);
}

int TcpStream::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

// Zero means end of stream when the buffer is not empty.
std::expected<std::size_t, IoError> TcpStream::read_some(std::span<char> into) {
  if (into.empty()) return 0;
  for (;;) {
    if (!wait_for(fd_, POLLIN, options_.read_timeout)) return std::unexpected(io_error_from_errno(errno));
    // Readiness can be gone by now; EAGAIN leads back to the wait.
    ssize_t n = ::recv(fd_, into.data(), into.size(), MSG_DONTWAIT);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(io_error_from_errno(errno));
  }
}

std::expected<void, IoError> TcpStream::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!wait_for(fd_, POLLOUT, options_.write_timeout)) return std::unexpected(io_error_from_errno(errno));
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return std::unexpected(io_error_from_errno(errno));
    }
    if (n == 0) return std::unexpected(IoError{"failed to write whole buffer", 0});
    // The kernel may take just a part. The time-out starts anew for the rest, and after an error
    // some bytes may already be sent.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace tarvion::imap
