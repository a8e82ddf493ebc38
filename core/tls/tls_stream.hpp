// A blocking client connection of the own TLS client over an already connected
// socket (for STARTTLS the socket has already done its plain exchange). Reads and
// writes block within the socket's time-outs (Socket::set_timeouts).
//
// Failure texts are OpenSSL's, packed code included, so that classify_tls_failure
// can read them; a refused certificate adds the verifier's reason in parentheses. A
// handshake that this computer's TLS policy refused (tls_policy.hpp) fails with the row
// TlsPolicyRefused, OpenSSL's words quoted after it.
#pragma once

#include <openssl/types.h>

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "tls/net_socket.hpp"
#include "tls/tls_config.hpp"
#include "tls/tls_facts.hpp"

namespace tarvion {

class TlsStream {
 public:
  // Runs the handshake with `server_name` (a DNS name, sent as SNI, or an IP
  // literal, checked against the certificate's addresses). A name that is neither
  // fails with "invalid dns name" before anything is sent.
  //
  // `total` > 0 also bounds the whole handshake: each step still waits at most the
  // socket's own time-out, and no step waits past the total; a peer that trickles its
  // answer then fails with the system's "Connection timed out" too.
  static Result<TlsStream> connect(Socket socket, const TlsConfig& config, std::string_view server_name,
                                   std::chrono::milliseconds total = {});

  TlsStream(TlsStream&& other) noexcept;
  TlsStream& operator=(TlsStream&& other) noexcept;
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;
  ~TlsStream();

  // 0 when the peer closed the TLS session properly.
  Result<size_t> read(std::span<uint8_t> buf);
  Status write_all(std::span<const uint8_t> data);
  Status write_all(std::string_view text);
  // Sends close_notify once; errors are ignored. The socket closes with the stream.
  void close_notify();

  std::string version() const { return tls_version_name(ssl_); }
  std::string group() const { return tls_group_name(ssl_); }
  unsigned group_id() const { return tls_group_id(ssl_); }
  // ("TLSv1_3", "X25519MLKEM768", "tarvion") and the like for the own client;
  // ("", "", "system") for the System configuration.
  TlsFacts facts() const;
  SSL* ssl() const { return ssl_; }
  int fd() const { return socket_.fd(); }

 private:
  TlsStream(Socket socket, TlsConfig config, SSL* ssl) : socket_(std::move(socket)), config_(std::move(config)), ssl_(ssl) {}
  Socket socket_;
  TlsConfig config_;  // keeps the context alive
  SSL* ssl_ = nullptr;
};

// The error of a failed SSL call on `ssl` (ret its return value), read at once from
// errno and OpenSSL's error queue, which it empties.
CoreError tls_call_error(const SSL* ssl, int ret);
// Blocking read (0 at a proper close) and write of any established connection,
// client or server side, with the errors of tls_call_error.
Result<size_t> tls_read(SSL* ssl, std::span<uint8_t> buf);
Status tls_write_all(SSL* ssl, std::span<const uint8_t> data);

}  // namespace tarvion
