// For tests and benchmarks: a small TLS server of our own on 127.0.0.1 with a free
// port, able to negotiate X25519MLKEM768 through the post-quantum provider. Each
// accepted connection runs the handshake and then the handler on its own thread; the
// server records what every handshake negotiated.
//
// Handlers for the common cases: echo, a TLS front for a plain TCP server (implicit
// TLS in front of an SMTP or IMAP server), and a tiny HTTPS responder.
#pragma once

#include <openssl/tls1.h>
#include <openssl/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/core_error.hpp"
#include "tls/net_socket.hpp"

namespace tarvion::testing {

class TlsServerConnection {
 public:
  TlsServerConnection(SSL* ssl, Socket socket, const std::atomic<bool>* stopping)
      : ssl_(ssl), socket_(std::move(socket)), stopping_(stopping) {}
  ~TlsServerConnection();
  TlsServerConnection(const TlsServerConnection&) = delete;
  TlsServerConnection& operator=(const TlsServerConnection&) = delete;

  // Blocks until data, the end (0), an error, or the end of the server.
  Result<size_t> read(std::span<uint8_t> buf);
  Status write_all(std::string_view data);
  void close_notify();
  SSL* ssl() const { return ssl_; }
  int fd() const { return socket_.fd(); }
  bool stopping() const;

 private:
  SSL* ssl_;
  Socket socket_;
  const std::atomic<bool>* stopping_;
};

struct TlsHandshakeRecord {
  unsigned group_id = 0;  // 16-bit code point
  std::string group;      // as TlsFacts names it, empty for others
  std::string version;    // "TLSv1_3", "TLSv1_2"
};

struct TlsTestServerOptions {
  std::string cert_chain_file;  // PEM: the server certificate then its chain
  std::string key_file;
  std::string groups = "X25519MLKEM768:X25519:secp256r1:secp384r1";
  // Both ends are always set, so that the machine's OpenSSL policy (a TLS 1.3 minimum, say)
  // never narrows what a test's server offers. 0: the highest this OpenSSL knows.
  int min_version = TLS1_2_VERSION;
  int max_version = 0;
  // Runs on the plain socket before the handshake (a STARTTLS exchange, say); false
  // drops the connection without TLS.
  std::function<bool(Socket&)> before_tls;
  std::function<void(TlsServerConnection&)> handler;  // default: echo
};

// A server context from the options (certificate, key, groups, versions).
Result<SSL_CTX*> new_tls_server_ctx(const TlsTestServerOptions& options);

class TlsTestServer {
 public:
  static Result<std::unique_ptr<TlsTestServer>> start(TlsTestServerOptions options);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  uint16_t port() const { return port_; }
  std::vector<TlsHandshakeRecord> handshakes() const;
  int failed_handshakes() const;
  // Waits until at least n handshakes have completed; false on time-out.
  bool wait_for_handshakes(size_t n, std::chrono::milliseconds timeout) const;

 private:
  TlsTestServer() = default;
  void accept_loop();
  void serve(Socket client);

  SSL_CTX* ctx_ = nullptr;
  Socket listener_;
  uint16_t port_ = 0;
  std::function<void(TlsServerConnection&)> handler_;
  std::function<bool(Socket&)> before_tls_;
  std::atomic<bool> stopping_ = false;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<TlsHandshakeRecord> handshakes_;
  int failed_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

std::function<void(TlsServerConnection&)> echo_handler();
// Looks at each line the client sends (LF included); an answer goes back to the client
// instead of the line going on to the server.
using ClientLineFilter = std::function<std::optional<std::string>(const std::string& line)>;
// Pumps bytes both ways between the TLS client and a plain TCP server on 127.0.0.1,
// through the filter when there is one.
std::function<void(TlsServerConnection&)> forward_handler(uint16_t backend_port, ClientLineFilter filter = nullptr);
// Answers every HTTP request with 200 and this HTML body, then closes.
std::function<void(TlsServerConnection&)> http_handler(std::string body);

}  // namespace tarvion::testing
