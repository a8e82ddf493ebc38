// A connected TCP socket with time-outs: the transport under every TLS connection the
// program makes itself, and the plain stream a STARTTLS exchange runs over before it
// is upgraded.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket();
  Socket(Socket&& other) noexcept : fd_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void close();

  // 0 means no limit. A blocked read or write that runs out of time fails with the
  // system's "Connection timed out".
  Status set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write);
  // 0 at the end of the stream.
  Result<size_t> read(std::span<uint8_t> buf);
  Status write_all(std::span<const uint8_t> data);
  Status write_all(std::string_view text);

 private:
  int fd_ = -1;
};

struct ConnectOptions {
  std::chrono::milliseconds timeout{30000};  // per address; 0: the system's own
  bool first_address_only = false;          // else every resolved address in turn
};

// Resolves and connects. Errors: the resolver's text, "could not resolve to any
// addresses", or the system error of the last attempt (all CoreError Tls with errno).
Result<Socket> tcp_connect(const std::string& host, uint16_t port, ConnectOptions options = {});

}  // namespace tarvion
