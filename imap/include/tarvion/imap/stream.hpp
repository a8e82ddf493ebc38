// The byte stream the IMAP library talks over. Anything that can read some bytes and write
// all of them plugs in: a plain TCP socket (below) or a TLS stream over one. Time limits
// belong to the stream: a read or write that waits longer than the stream allows fails.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarvion::imap {

struct IoError {
  std::string text;  // reads like the system's message, e.g. "Connection refused (os error 111)"
  int os_error = 0;
};

// "{strerror} (os error N)".
IoError io_error_from_errno(int errnum);

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Blocks until at least one byte is there and answers how many were put into `into`;
  // 0 means the peer closed the stream. An interrupted system call is repeated inside.
  virtual std::expected<std::size_t, IoError> read_some(std::span<char> into) = 0;
  // Writes every byte and flushes.
  virtual std::expected<void, IoError> write_all(std::string_view bytes) = 0;
};

struct TcpOptions {
  std::chrono::milliseconds connect_timeout{15'000};  // per address tried
  std::chrono::milliseconds read_timeout{60'000};     // longest silence while waiting for bytes
  std::chrono::milliseconds write_timeout{60'000};
};

class TcpStream final : public ByteStream {
 public:
  // Resolves host (a name or an address) and connects to the addresses in the resolver's
  // order, answering the first that accepts. Fails with the last connection error, or
  // "could not resolve to any addresses" when there was none to try.
  static std::expected<std::unique_ptr<TcpStream>, IoError> connect(const std::string& host, std::uint16_t port,
                                                                     TcpOptions options = {});
  // Takes ownership of a connected socket.
  TcpStream(int fd, TcpOptions options);
  ~TcpStream() override;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  std::expected<std::size_t, IoError> read_some(std::span<char> into) override;
  std::expected<void, IoError> write_all(std::string_view bytes) override;

  // The socket, for a TLS layer that drives it itself. The socket also carries the read and
  // write time-outs as SO_RCVTIMEO / SO_SNDTIMEO, so blocking use of it is bounded too.
  int fd() const { return fd_; }
  // Gives up ownership of the socket (the stream no longer closes it).
  int release();
  const TcpOptions& options() const { return options_; }

 private:
  int fd_;
  TcpOptions options_;
};

}  // namespace tarvion::imap
