// A TCP relay on loopback that holds every chunk it relays for a fixed one-way delay, so a
// bench can meet a distant server (a 30 ms round trip is 15 ms each way) without changing
// the machine's network for anyone else. Each accepted connection gets a connection to
// the target and a reader and a writer thread per direction; a chunk read at t is written
// at t + delay, in order. Bandwidth is not limited.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvion::bench {

class DelayProxy {
 public:
  DelayProxy(uint16_t target_port, std::chrono::milliseconds one_way) : target_(target_port), delay_(one_way) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~DelayProxy() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    for (auto& t : relays_) t.join();
    for (int fd : fds_) ::close(fd);
  }
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  uint16_t port() const { return port_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Chunk {
    Clock::time_point due;
    std::string bytes;  // empty: the end of the stream
  };
  struct Queue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<Chunk> chunks;
  };

  static int connect_to(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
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

  void accept_loop() {
    while (!stop_) {
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      int server = connect_to(target_);
      if (server < 0) {
        ::close(client);
        continue;
      }
      for (int fd : {client, server}) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      }
      fds_.push_back(client);
      fds_.push_back(server);
      relay(client, server);
      relay(server, client);
    }
  }

  // One direction: a reader that stamps what it reads and a writer that waits for the stamp.
  void relay(int from, int to) {
    auto q = std::make_shared<Queue>();
    relays_.emplace_back([this, from, q] {
      char buf[65536];
      for (;;) {
        ssize_t n = ::read(from, buf, sizeof buf);
        std::lock_guard g(q->m);
        q->chunks.push_back({Clock::now() + delay_, n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string()});
        q->cv.notify_one();
        if (n <= 0) return;
      }
    });
    relays_.emplace_back([from, to, q] {
      for (;;) {
        Chunk c;
        {
          std::unique_lock lk(q->m);
          q->cv.wait(lk, [&] { return !q->chunks.empty(); });
          c = std::move(q->chunks.front());
          q->chunks.pop_front();
        }
        std::this_thread::sleep_until(c.due);
        if (c.bytes.empty()) {
          ::shutdown(to, SHUT_WR);
          ::shutdown(from, SHUT_RD);
          return;
        }
        for (size_t done = 0; done < c.bytes.size();) {
          ssize_t n = ::write(to, c.bytes.data() + done, c.bytes.size() - done);
          if (n <= 0) return;
          done += static_cast<size_t>(n);
        }
      }
    });
  }

  uint16_t target_;
  std::chrono::milliseconds delay_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> relays_;
  std::vector<int> fds_;  // closed when the relay goes: a socket shut down early stays valid
};

}  // namespace tarvion::bench
