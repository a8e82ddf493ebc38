#include "shell/door.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvion::shell {

using DoorClock = std::chrono::steady_clock;

// One connection between the gate and a worker. `buf` holds bytes read from the socket
// that the library has not consumed yet (from `used` on): the gate reads a head ahead.
struct Door::Conn {
  int fd = -1;
  std::string buf;
  std::size_t used = 0;
  DoorClock::time_point deadline;
  bool draining = false;  // refused: what still comes is read over until the deadline
  ~Conn() {
    if (fd >= 0) ::close(fd);
  }
  std::string_view pending() const { return std::string_view(buf).substr(used); }
  void compact() {
    buf.erase(0, used);
    used = 0;
  }
};

struct Door::State {
  Judge judge;
  int wake = -1;  // eventfd: new arrivals, or the end
  std::mutex mutex;
  std::vector<std::unique_ptr<Conn>> arrivals;  // for the gate
  std::deque<std::unique_ptr<Conn>> admitted;   // for the workers
  std::condition_variable work;
  bool closing = false;
  std::thread gate;
  std::vector<std::thread> workers;
};

namespace {

constexpr auto kDrainTime = std::chrono::seconds(1);

int ms_until(DoorClock::time_point t) {
  auto d = std::chrono::duration_cast<std::chrono::milliseconds>(t - DoorClock::now()).count();
  return d < 0 ? 0 : static_cast<int>(std::min<long long>(d, 60000));
}

bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

// Runs each task at once on the caller's thread: the accepting thread then only hands the
// connection to the gate.
class InlineQueue : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// The library's view of a connection while a worker serves one request: first the bytes
// the gate read ahead, then the socket, each wait bounded by kIoTimeout.
class ConnStream : public httplib::Stream {
 public:
  explicit ConnStream(Door::Conn& c) : c_(c) {}
  bool is_readable() const override {
    return !c_.pending().empty() || wait_for(c_.fd, POLLIN, kIoTimeout);
  }
  bool is_writable() const override {
    if (!wait_for(c_.fd, POLLOUT, kIoTimeout)) return false;
    char probe;
    // A peer that has closed reads as end of file: nothing more should be written to it.
    return !(wait_for(c_.fd, POLLIN, std::chrono::milliseconds(0)) &&
             ::recv(c_.fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0);
  }
  ssize_t read(char* ptr, size_t size) override {
    if (auto p = c_.pending(); !p.empty()) {
      size_t n = std::min(size, p.size());
      std::copy_n(p.data(), n, ptr);
      c_.used += n;
      return static_cast<ssize_t>(n);
    }
    if (!wait_for(c_.fd, POLLIN, kIoTimeout)) return -1;
    return ::recv(c_.fd, ptr, size, 0);
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!wait_for(c_.fd, POLLOUT, kIoTimeout)) return -1;
    return ::send(c_.fd, ptr, size, MSG_NOSIGNAL);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
  socket_t socket() const override { return c_.fd; }

 private:
  void address(bool peer, std::string& ip, int& port) const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    int r = peer ? ::getpeername(c_.fd, reinterpret_cast<sockaddr*>(&a), &len)
                 : ::getsockname(c_.fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (r != 0 || a.sin_family != AF_INET) return;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(a.sin_port);
  }
  Door::Conn& c_;
};

void wake_up(int fd) {
  uint64_t one = 1;
  (void)!::write(fd, &one, sizeof one);
}

// Answers a refusal and turns the connection to reading over what its client still sends,
// so that the client reads the answer instead of a reset.
void refuse_head(Door::Conn& c, const Refusal& r) {
  std::string answer = refusal_response(r);
  (void)::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(c.fd, SHUT_WR);
  c.draining = true;
  c.deadline = DoorClock::now() + kDrainTime;
  c.buf.clear();
  c.used = 0;
}

enum class Next { Wait, Admit, Close };

// What a waiting connection's bytes so far call for.
Next examine(Door::Conn& c, const Door::Judge& judge) {
  if (c.draining) return Next::Wait;
  std::string_view pending = c.pending();
  std::size_t end = head_end(pending);
  if (end == std::string_view::npos) {
    if (pending.size() >= kHeadLimit) refuse_head(c, {431, std::string(kHeadTooLarge)});
    return Next::Wait;
  }
  if (end > kHeadLimit) {
    refuse_head(c, {431, std::string(kHeadTooLarge)});
    return Next::Wait;
  }
  auto head = read_request_head(pending.substr(0, end));
  Refusal r = head ? judge(*head) : Refusal{400, std::string(kHeadMalformed)};
  if (r.status) {
    refuse_head(c, r);
    return Next::Wait;
  }
  return Next::Admit;
}

// Reads what has arrived; false at end of file or on an error.
bool take_in(Door::Conn& c) {
  char scratch[4096];
  // A bounded number of reads per wake-up: a client pouring a body into a refused
  // connection must not keep the gate from the others.
  for (int round = 0; round < 16; ++round) {
    ssize_t n;
    if (c.draining) {
      n = ::recv(c.fd, scratch, sizeof scratch, MSG_DONTWAIT);
    } else {
      std::size_t room = kHeadLimit + 1 > c.pending().size() ? kHeadLimit + 1 - c.pending().size() : 0;
      if (room == 0) return true;
      n = ::recv(c.fd, scratch, std::min(room, sizeof scratch), MSG_DONTWAIT);
      if (n > 0) c.buf.append(scratch, static_cast<std::size_t>(n));
    }
    if (n > 0) {
      if (static_cast<std::size_t>(n) < sizeof scratch) return true;
      continue;
    }
    if (n == 0) return false;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
  return true;
}

}  // namespace

Door::Door(Judge judge, std::size_t workers) : state_(std::make_unique<State>()) {
  state_->judge = std::move(judge);
  state_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  new_task_queue = [] { return new InlineQueue; };
  set_payload_max_length(kBodyLimit);

  state_->gate = std::thread([st = state_.get()] {
    std::vector<std::unique_ptr<Conn>> waiting;
    std::vector<pollfd> polls;
    for (;;) {
      {
        std::lock_guard lock(st->mutex);
        if (st->closing) return;  // `waiting` closes every socket it still holds
        for (auto& c : st->arrivals) waiting.push_back(std::move(c));
        st->arrivals.clear();
      }
      // A connection may arrive with a whole head already read (a pipelined request).
      auto admit = [&](std::unique_ptr<Conn>& c) {
        {
          std::lock_guard lock(st->mutex);
          st->admitted.push_back(std::move(c));
        }
        st->work.notify_one();
      };
      for (auto& c : waiting)
        if (examine(*c, st->judge) == Next::Admit) admit(c);
      std::erase(waiting, nullptr);
      while (waiting.size() > kGateMax) {
        auto oldest = std::min_element(waiting.begin(), waiting.end(),
                                       [](const auto& a, const auto& b) { return a->deadline < b->deadline; });
        waiting.erase(oldest);
      }

      polls.assign(1, pollfd{st->wake, POLLIN, 0});
      auto soonest = DoorClock::now() + std::chrono::seconds(60);
      for (auto& c : waiting) {
        polls.push_back({c->fd, POLLIN, 0});
        soonest = std::min(soonest, c->deadline);
      }
      int ready = ::poll(polls.data(), polls.size(), ms_until(soonest));
      if (ready < 0 && errno != EINTR) return;
      if (polls[0].revents) {
        uint64_t n;
        (void)!::read(st->wake, &n, sizeof n);
      }
      auto now = DoorClock::now();
      for (std::size_t i = 0; i < waiting.size(); ++i) {
        auto& c = waiting[i];
        if (polls[i + 1].revents && !take_in(*c)) {
          c.reset();
          continue;
        }
        Next next = examine(*c, st->judge);
        if (next == Next::Admit) {
          admit(c);
        } else if (now >= c->deadline) {
          // Nothing of a next request came: the kept-alive connection just ends.
          if (!c->draining && !c->pending().empty()) {
            refuse_head(*c, {408, std::string(kHeadTooSlow)});
            c->deadline = now;  // no reading over for a client this slow
          }
          c.reset();
        }
      }
      std::erase(waiting, nullptr);
    }
  });

  for (std::size_t i = 0; i < workers; ++i) {
    state_->workers.emplace_back([this, st = state_.get()] {
      for (;;) {
        std::unique_ptr<Conn> c;
        {
          std::unique_lock lock(st->mutex);
          st->work.wait(lock, [&] { return st->closing || !st->admitted.empty(); });
          if (st->closing) return;
          c = std::move(st->admitted.front());
          st->admitted.pop_front();
        }
        serve(std::move(c));
      }
    });
  }
}

Door::~Door() { close_door(); }

void Door::widen_backlog() {
  socket_t sock = svr_sock_;
  if (sock != INVALID_SOCKET) ::listen(sock, SOMAXCONN);
}

void Door::close_door() {
  if (!state_ || state_->wake < 0) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    state_->arrivals.clear();
    state_->admitted.clear();
  }
  wake_up(state_->wake);
  state_->work.notify_all();
  if (state_->gate.joinable()) state_->gate.join();
  for (auto& w : state_->workers)
    if (w.joinable()) w.join();
  ::close(state_->wake);
  state_->wake = -1;
}

bool Door::process_and_close_socket(socket_t sock) {
  auto c = std::make_unique<Conn>();
  c->fd = sock;
  c->deadline = DoorClock::now() + kHeadDeadline;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closing) return false;  // c closes the socket
    state_->arrivals.push_back(std::move(c));
  }
  wake_up(state_->wake);
  return true;
}

void Door::serve(std::unique_ptr<Conn> c) {
  ConnStream stream(*c);
  bool closed = false;
  bool ok = process_request(stream, false, closed, nullptr);
  if (!ok || closed) return;  // c closes the socket
  c->compact();
  c->deadline = DoorClock::now() + kHeadDeadline;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closing) return;
    state_->arrivals.push_back(std::move(c));
  }
  wake_up(state_->wake);
}

}  // namespace tarvion::shell
