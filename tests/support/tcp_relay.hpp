// A TCP relay between the program and a real server, to stop a connection at a chosen
// step: it listens on 127.0.0.1 (port 0, read back) and opens a connection to the target
// for each client, passing bytes both ways. New connections can be held before they reach
// the server, and each connection can stop passing the client's bytes on after a number
// of them (the rest is read and dropped; the server side closes when the client does), or
// be cut after a number of the server's bytes (both sides closed, as a dropped line does).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvion::testing {

class TcpRelay {
 public:
  explicit TcpRelay(uint16_t target_port);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  bool ok() const { return listen_fd_ >= 0; }
  uint16_t port() const { return port_; }
  // While on, a new client waits unconnected to the server.
  void hold(bool on);
  // For connections made from now on: stop passing the client's bytes after this many
  // (0: never).
  void stall_after(size_t bytes);
  // For connections made from now on: pass this many of the server's bytes to the client,
  // then close both sides (0: never).
  void cut_after(size_t server_bytes);
  // Closes both sides of every connection open now, as a server that drops them does.
  void cut_open();
  // Waits until a client is held, or until a connection has stopped passing bytes on.
  bool wait_held(std::chrono::seconds limit);
  bool wait_stalled(std::chrono::seconds limit);
  // The connections clients made so far, whoever in the program made them.
  size_t accepted();

 private:
  void accept_loop();
  void serve(int client);

  uint16_t target_;
  uint16_t port_ = 0;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool stopping_ = false;
  size_t stall_after_ = 0;
  size_t cut_after_ = 0;
  int held_ = 0;
  int stalled_ = 0;
  size_t accepted_ = 0;
  std::vector<int> open_fds_;  // both sides of every connection passing bytes
  std::thread acceptor_;
  std::vector<std::thread> connections_;
};

}  // namespace tarvion::testing
