/*
 * Runs the client side of TLS over a connected socket and turns OpenSSL's failures into the
 * program's own errors. TlsStream::connect checks the name, prepares the SSL object and shakes
 * hands, by one blocking SSL_connect or, under a total limit, through connect_within. Reads and
 * writes go through the free functions tls_read and tls_write_all, which work on a bare SSL as
 * well. OpenSSL's error queue and errno are cleared before each of these SSL calls, because
 * tls_call_error judges a failure from both right afterwards.
 */
#include "tls/tls_stream.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

#include "tls/tls_policy.hpp"

namespace tarvion {

CoreError tls_call_error(const SSL* ssl, int ret) {
  // Saved first, since the OpenSSL calls below may change errno. SSL_get_error looks into the
  // error queue itself, so it must run before the queue is emptied.
  int saved_errno = errno;
  int kind = SSL_get_error(ssl, ret);
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) {
    // Blocking sockets with a time-out: OpenSSL reads the EAGAIN of an expired
    // SO_RCVTIMEO as "try again".
    if (kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_WANT_WRITE) return os_io_error(ETIMEDOUT);
    if (kind == SSL_ERROR_SYSCALL && saved_errno != 0)
      return os_io_error(saved_errno == EAGAIN || saved_errno == EWOULDBLOCK ? ETIMEDOUT : saved_errno);
    if (kind == SSL_ERROR_ZERO_RETURN) return io_error("the peer closed the TLS session");
    // Reached for instance by SSL_ERROR_SYSCALL with an empty queue and errno 0, when the system
    // has no cause to name.
    return io_error("unexpected end of file");
  }
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  std::string text = buf;
  if (ERR_GET_LIB(code) == ERR_LIB_SSL && ERR_GET_REASON(code) == SSL_R_CERTIFICATE_VERIFY_FAILED) {
    // The queued reason says only that verification failed; the verify result holds the cause,
    // such as an expired certificate.
    long verify = SSL_get_verify_result(ssl);
    text += " (";
    text += X509_verify_cert_error_string(verify);
    text += ")";
  }
  // A plain port answered the handshake: its first bytes read as no TLS version.
  if (ERR_GET_LIB(code) == ERR_LIB_SSL && ERR_GET_REASON(code) == SSL_R_WRONG_VERSION_NUMBER)
    return kinded_error(CoreErrorKind::Tls, ErrorId::NotTls, text);
  return io_error(std::move(text));
}

namespace {

// The socket's SO_RCVTIMEO or SO_SNDTIMEO; 0 when none is set.
std::chrono::milliseconds socket_timeout(int fd, int option) {
  timeval tv{};
  socklen_t len = sizeof tv;
  if (getsockopt(fd, SOL_SOCKET, option, &tv, &len) != 0) return {};
  // A limit of 8.5 s, tv_sec 8 and tv_usec 500000, gives 8500 ms.
  return std::chrono::milliseconds(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

// SSL_connect on a non-blocking socket, waiting for each step within both limits.
int connect_within(SSL* ssl, int fd, std::chrono::milliseconds total) {
  using Clock = std::chrono::steady_clock;
  // One fixed end for all rounds, so progress by the peer never extends the total.
  const auto end = Clock::now() + total;
  const int flags = fcntl(fd, F_GETFL);
  // Non-blocking, SSL_connect returns WANT_READ or WANT_WRITE instead of sleeping in the socket,
  // and the waiting is left to poll.
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int ret;
  for (;;) {
    ERR_clear_error();
    errno = 0;
    ret = SSL_connect(ssl);
    if (ret == 1) break;
    int kind = SSL_get_error(ssl, ret);
    if (kind != SSL_ERROR_WANT_READ && kind != SSL_ERROR_WANT_WRITE) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    auto step = socket_timeout(fd, kind == SSL_ERROR_WANT_READ ? SO_RCVTIMEO : SO_SNDTIMEO);
    // With a step limit of 8 s, 25 s left means waiting 8 s, and 3 s left means waiting 3 s.
    if (step.count() > 0 && step < left) left = step;
    pollfd p{fd, static_cast<short>(kind == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    int n = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
    // A signal is no time-out: the next round computes the remaining time anew from the same end.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Read by tls_call_error as a time-out: a wanted step with nothing queued.
      ERR_clear_error();
      errno = n == 0 ? EAGAIN : errno;
      break;
    }
  }
  // Every way out of the loop is a break, so the blocking mode that later reads and writes rely on
  // comes back after a failure too.
  fcntl(fd, F_SETFL, flags);
  return ret;
}

}  // namespace

Result<TlsStream> TlsStream::connect(Socket socket, const TlsConfig& config, std::string_view server_name,
                                     std::chrono::milliseconds total) {
  if (!config) return fail(io_error("no TLS configuration"));
  bool dns = is_dns_name(server_name);
  if (!dns && !is_ip_literal(server_name)) return fail(io_error("invalid dns name"));
  SSL* ssl = SSL_new(config.ssl_ctx());
  if (!ssl) {
    ERR_clear_error();
    return fail(io_error("cannot create a TLS connection"));
  }
  // From here the stream owns ssl, so the early returns below free it through the destructor.
  TlsStream stream(std::move(socket), config, ssl);
  std::string name(server_name);
  // SNI only tells the server which certificate to present; SSL_set1_host is what makes the
  // verifier compare the name. An IP literal gets no SNI, only the address check.
  bool named = dns ? SSL_set_tlsext_host_name(ssl, name.c_str()) == 1 && SSL_set1_host(ssl, name.c_str()) == 1
                   : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str()) == 1;
  // A certificate for *.example.sk still matches, one for w*.example.sk does not.
  if (dns) SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (!named || SSL_set_fd(ssl, stream.socket_.fd()) != 1) {
    ERR_clear_error();
    return fail(io_error("cannot set up the TLS connection"));
  }
  ERR_clear_error();
  errno = 0;
  int ret = total.count() > 0 ? connect_within(ssl, stream.socket_.fd(), total) : SSL_connect(ssl);
  if (ret != 1) {
    unsigned long code = ERR_peek_error();  // before tls_call_error empties the queue
    CoreError e = tls_call_error(ssl, ret);
    if (auto refusal = tls_policy_refusal(config.limits(), tls_handshake_seen(ssl, code)))
      return fail(tls_policy_error(CoreErrorKind::Tls, *refusal, e.text));
    return fail(std::move(e));
  }
  return stream;
}

TlsStream::TlsStream(TlsStream&& other) noexcept
    : socket_(std::move(other.socket_)), config_(std::move(other.config_)), ssl_(other.ssl_) {
  // The destructor of the moved-from stream then calls SSL_free on null, which does nothing.
  other.ssl_ = nullptr;
}

TlsStream& TlsStream::operator=(TlsStream&& other) noexcept {
  if (this != &other) {
    SSL_free(ssl_);
    socket_ = std::move(other.socket_);
    config_ = std::move(other.config_);
    ssl_ = other.ssl_;
    other.ssl_ = nullptr;
  }
  return *this;
}

// SSL_set_fd does not hand over the descriptor, so SSL_free leaves it open for socket_ to close.
TlsStream::~TlsStream() { SSL_free(ssl_); }

Result<size_t> tls_read(SSL* ssl, std::span<uint8_t> buf) {
  size_t n = 0;
  ERR_clear_error();
  errno = 0;
  int ret = SSL_read_ex(ssl, buf.data(), buf.size(), &n);
  if (ret == 1) return n;
  // Only a close_notify counts as the regular end; a connection cut without one goes to
  // tls_call_error, so truncated data is not taken for complete.
  if (SSL_get_error(ssl, ret) == SSL_ERROR_ZERO_RETURN) {
    ERR_clear_error();
    return 0;
  }
  return fail(tls_call_error(ssl, ret));
}

// Empty data succeeds without an SSL call. After a failure part of the data may already have been
// sent, and the caller is not told how much.
Status tls_write_all(SSL* ssl, std::span<const uint8_t> data) {
  while (!data.empty()) {
    size_t n = 0;
    ERR_clear_error();
    errno = 0;
    int ret = SSL_write_ex(ssl, data.data(), data.size(), &n);
    if (ret != 1) return fail(tls_call_error(ssl, ret));
    data = data.subspan(n);
  }
  return {};
}

Result<size_t> TlsStream::read(std::span<uint8_t> buf) { return tls_read(ssl_, buf); }

Status TlsStream::write_all(std::span<const uint8_t> data) { return tls_write_all(ssl_, data); }

Status TlsStream::write_all(std::string_view text) {
  return write_all(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void TlsStream::close_notify() {
  // Called once, SSL_shutdown sends the alert without waiting for the peer's; a second call would
  // wait for it.
  if (ssl_ && !(SSL_get_shutdown(ssl_) & SSL_SENT_SHUTDOWN)) SSL_shutdown(ssl_);
  ERR_clear_error();
}

TlsFacts TlsStream::facts() const {
  // A connection of the system library is recorded without version or group: the
  // mail clients treat those as facts of the own client only.
  if (config_.kind() == TlsConfigKind::System) return {"", "", "system"};
  return {version(), group(), "tarvion"};
}

}  // namespace tarvion
