/*
 * Relays loopback TCP connections to one local port, with one thread accepting and one more for
 * each client. Settings and counters are shared under mutex_, and changed_ wakes both held
 * connections and tests waiting on the counters. serve copies the byte limits once at its start,
 * so later changes leave it alone. The destructor writes one byte to the wake_ pipe that nobody
 * reads, so it stays readable and ends every poll loop.
 */
#include "support/tcp_relay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace tarvion::testing {

namespace {

int connect_local(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer an error
// return instead of a SIGPIPE that would kill the test process.
bool write_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

TcpRelay::TcpRelay(uint16_t target_port) : target_(target_port) {
  if (::pipe(wake_) != 0) return;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = 0;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return;
  }
  // Both are set before the thread starts, because accept_loop reads listen_fd_ without the lock.
  port_ = ntohs(a.sin_port);
  listen_fd_ = fd;
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The notify frees held connections and the pipe byte frees those in poll. The acceptor is joined
// first since it alone adds to connections_, which can then be walked without the lock.
// Descriptors close last, when no thread polls them.
TcpRelay::~TcpRelay() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (wake_[1] >= 0) (void)::write(wake_[1], "x", 1);
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& t : connections_) t.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

void TcpRelay::hold(bool on) {
  {
    std::lock_guard lock(mutex_);
    holding_ = on;
  }
  changed_.notify_all();
}

void TcpRelay::stall_after(size_t bytes) {
  std::lock_guard lock(mutex_);
  stall_after_ = bytes;
}

void TcpRelay::cut_after(size_t server_bytes) {
  std::lock_guard lock(mutex_);
  cut_after_ = server_bytes;
}

void TcpRelay::cut_open() {
  std::lock_guard lock(mutex_);
  // shutdown, not close: serve still owns these descriptors, sees the end of the stream and closes
  // them itself.
  for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
}

bool TcpRelay::wait_held(std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return held_ > 0; });
}

bool TcpRelay::wait_stalled(std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return stalled_ > 0; });
}

size_t TcpRelay::accepted() {
  std::lock_guard lock(mutex_);
  return accepted_;
}

void TcpRelay::accept_loop() {
  for (;;) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return;
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    // Counted before serving, so held clients and those whose server connection fails are
    // included.
    ++accepted_;
    connections_.emplace_back([this, client] { serve(client); });
  }
}

void TcpRelay::serve(int client) {
  size_t limit = 0, cut = 0;
  {
    std::unique_lock lock(mutex_);
    limit = stall_after_;
    cut = cut_after_;
    if (holding_) {
      ++held_;
      changed_.notify_all();
      // The wait releases the mutex, so hold(false) or the destructor can get in to change the
      // condition.
      changed_.wait(lock, [this] { return !holding_ || stopping_; });
      --held_;
    }
    if (stopping_) {
      ::close(client);
      return;
    }
  }
  int server = connect_local(target_);
  if (server < 0) {
    ::close(client);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    open_fds_.insert(open_fds_.end(), {client, server});
  }
  size_t passed = 0, returned = 0;
  bool stalled = false;
  char buf[16384];
  for (;;) {
    pollfd p[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 3, -1) < 0) continue;
    if (p[2].revents) break;
    if (p[0].revents) {
      ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      size_t take = static_cast<size_t>(n);
      // With limit 10 and 8 bytes passed, a read of 5 forwards 2; later reads forward none.
      // Reaching exactly 10 is not yet a stall: the next byte makes it one. stalled_ rises once
      // per connection and never falls.
      if (limit > 0 && passed + take > limit) {
        take = passed < limit ? limit - passed : 0;
        if (!stalled) {
          stalled = true;
          std::lock_guard lock(mutex_);
          ++stalled_;
          changed_.notify_all();
        }
      }
      if (take > 0 && !write_all(server, buf, take)) break;
      passed += take;
    }
    if (p[1].revents) {
      ssize_t n = ::recv(server, buf, sizeof buf, 0);
      if (n <= 0) break;
      // With cut 100 and 90 returned, a read of 30 gives 10 and the loop ends. returned never
      // exceeds cut, so the subtraction cannot wrap.
      const size_t give = cut > 0 ? std::min(static_cast<size_t>(n), cut - returned) : static_cast<size_t>(n);
      if (!write_all(client, buf, give)) break;
      returned += give;
      if (cut > 0 && returned == cut) break;
    }
  }
  {
    std::lock_guard lock(mutex_);
    // Removed before closing, or cut_open could shut down an unrelated socket that had been given
    // the same number.
    std::erase_if(open_fds_, [&](int fd) { return fd == client || fd == server; });
  }
  ::close(server);
  ::close(client);
}

}  // namespace tarvion::testing
