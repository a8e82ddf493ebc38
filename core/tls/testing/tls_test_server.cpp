/*
 * Runs a loopback TLS server on threads: one polls and accepts, and each accepted client gets a
 * worker that does the optional plain exchange, the handshake, the bookkeeping and then the
 * handler. Workers share the context and the two callbacks, which are set before the acceptor
 * starts, while the handshake results are guarded by the mutex. Stopping is cooperative: waits are
 * cut into short pieces so that the stop flag is looked at in between.
 */
#include "tls/testing/tls_test_server.hpp"

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "tls/tls_config.hpp"
#include "tls/tls_stream.hpp"

namespace tarvion::testing {

// The SSL is freed while socket_ is still alive. SSL_set_fd leaves the descriptor with its owner,
// so this does not close it.
TlsServerConnection::~TlsServerConnection() { SSL_free(ssl_); }

bool TlsServerConnection::stopping() const { return stopping_->load(); }

Result<size_t> TlsServerConnection::read(std::span<uint8_t> buf) {
  // The socket's short read limit only lets the worker look at stopping() now and then.
  for (;;) {
    auto n = tls_read(ssl_, buf);
    // A time-out gets out only once the server is stopping, so a handler sees the stop as an
    // ETIMEDOUT error and has to return on it.
    if (n || n.error().code != ETIMEDOUT || stopping()) return n;
  }
}

Status TlsServerConnection::write_all(std::string_view data) {
  return tls_write_all(ssl_, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

void TlsServerConnection::close_notify() {
  // One call sends our close_notify without waiting for the client's. Errors it leaves in the
  // thread's queue would mislead a later SSL_get_error, hence the clearing.
  SSL_shutdown(ssl_);
  ERR_clear_error();
}

Result<SSL_CTX*> new_tls_server_ctx(const TlsTestServerOptions& o) {
  // The provider comes before the context because SSL_CTX_new collects the groups of the providers
  // loaded by then.
  if (auto loaded = install_default_tls_provider(); !loaded) return fail(loaded.error());
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  // Reports the oldest queued error, empties the queue and frees the context. SSL_CTX_free accepts
  // null, so this also serves a failed SSL_CTX_new.
  auto refuse = [&](const char* what) {
    unsigned long e = ERR_get_error();
    char buf[256] = "";
    if (e) ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    SSL_CTX_free(ctx);
    return fail(CoreErrorKind::Tls, std::string(what) + ": " + buf);
  };
  if (!ctx) return refuse("context");
  // The machine's policy (system_default) never decides what a test's server offers: its
  // security level (1) and suites are OpenSSL's own defaults, set before the key, which the
  // level judges.
  SSL_CTX_set_security_level(ctx, 1);
  if (SSL_CTX_set_cipher_list(ctx, "DEFAULT") != 1 || SSL_CTX_set_ciphersuites(ctx, OSSL_default_ciphersuites()) != 1)
    return refuse("suites");
  if (SSL_CTX_use_certificate_chain_file(ctx, o.cert_chain_file.c_str()) != 1) return refuse("certificate");
  // With the certificate already loaded, OpenSSL also checks here that the key belongs to it.
  if (SSL_CTX_use_PrivateKey_file(ctx, o.key_file.c_str(), SSL_FILETYPE_PEM) != 1) return refuse("key");
  if (SSL_CTX_set1_groups_list(ctx, o.groups.c_str()) != 1) return refuse("groups");
  if (SSL_CTX_set_min_proto_version(ctx, o.min_version) != 1 || SSL_CTX_set_max_proto_version(ctx, o.max_version) != 1)
    return refuse("versions");
  return ctx;
}

Result<std::unique_ptr<TlsTestServer>> TlsTestServer::start(TlsTestServerOptions options) {
  // From here on an early return runs the destructor, which copes with an acceptor that never
  // started and with a null context.
  std::unique_ptr<TlsTestServer> server(new TlsTestServer);
  auto ctx = new_tls_server_ctx(options);
  if (!ctx) return fail(ctx.error());
  server->ctx_ = *ctx;
  server->handler_ = options.handler ? std::move(options.handler) : echo_handler();
  server->before_tls_ = std::move(options.before_tls);

  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(os_io_error(errno));
  server->listener_ = Socket(fd);
  // The port stays 0, so the kernel picks a free one at bind and getsockname reads it back into
  // addr.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return fail(os_io_error(errno));
  server->port_ = ntohs(addr.sin_port);
  // The thread keeps a plain pointer: the object is on the heap, so its address holds when the
  // unique_ptr moves to the caller. Members the loop and workers read must be set above this line.
  server->acceptor_ = std::thread([s = server.get()] { s->accept_loop(); });
  return server;
}

TlsTestServer::~TlsTestServer() {
  // The order matters: the flag ends the loops, the acceptor is joined first because it alone
  // appends to workers_, and the context goes last because workers create their SSLs from it.
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& w : workers_) w.join();
  SSL_CTX_free(ctx_);
}

void TlsTestServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listener_.fd(), POLLIN, 0};
    // Waiting at most 50 ms at a time bounds how long the destructor waits for this loop.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    workers_.emplace_back([this, fd] { serve(Socket(fd)); });
  }
}

void TlsTestServer::serve(Socket client) {
  // A short read limit lets a worker notice the end of the server even when its
  // client stays silent.
  if (before_tls_) {
    (void)client.set_timeouts(std::chrono::seconds(10), std::chrono::seconds(10));
    if (!before_tls_(client)) return;
  }
  (void)client.set_timeouts(std::chrono::milliseconds(200), std::chrono::milliseconds(10000));
  SSL* ssl = SSL_new(ctx_);
  if (!ssl) return;
  SSL_set_fd(ssl, client.fd());
  // The connection owns both the SSL and the socket from here, so each later return releases them.
  TlsServerConnection conn(ssl, std::move(client), &stopping_);
  int ret = 0;
  for (int tries = 0; tries < 50 && !conn.stopping(); ++tries) {  // up to about ten seconds
    // SSL_get_error judges by the error queue as well as by ret, so leftovers from an earlier call
    // must be gone.
    ERR_clear_error();
    errno = 0;
    ret = SSL_accept(ssl);
    if (ret == 1) break;
    // On this blocking socket WANT_READ means that the 200 ms read limit ran out; the handshake is
    // intact and SSL_accept resumes it. Fifty such rounds make the ten seconds.
    bool timed_out = SSL_get_error(ssl, ret) == SSL_ERROR_WANT_READ && ERR_peek_error() == 0;
    if (!timed_out) break;
  }
  ERR_clear_error();
  {
    // The result is stored before the handler runs, so waiters need not wait for the handler to
    // end. A client dropped by before_tls_ counts neither as a handshake nor as a failure.
    std::lock_guard lock(mutex_);
    if (ret == 1)
      handshakes_.push_back({tls_group_id(ssl), tls_group_name(ssl), tls_version_name(ssl)});
    else
      ++failed_;
  }
  changed_.notify_all();
  if (ret == 1) handler_(conn);
}

std::vector<TlsHandshakeRecord> TlsTestServer::handshakes() const {
  std::lock_guard lock(mutex_);
  return handshakes_;
}

int TlsTestServer::failed_handshakes() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

bool TlsTestServer::wait_for_handshakes(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Failed handshakes also wake this wait, but the predicate counts successes alone, so with too
  // few of them it runs to the time-out.
  return changed_.wait_for(lock, timeout, [&] { return handshakes_.size() >= n; });
}

std::function<void(TlsServerConnection&)> echo_handler() {
  return [](TlsServerConnection& c) {
    uint8_t buf[4096];
    for (;;) {
      auto n = c.read(buf);
      if (!n || *n == 0) break;
      if (!c.write_all(std::string_view(reinterpret_cast<char*>(buf), *n))) break;
    }
    c.close_notify();
  };
}

std::function<void(TlsServerConnection&)> http_handler(std::string body) {
  return [body = std::move(body)](TlsServerConnection& c) {
    std::string request;
    uint8_t buf[4096];
    for (;;) {
      auto n = c.read(buf);
      if (!n || *n == 0) return;
      request.append(reinterpret_cast<char*>(buf), *n);
      // The request head may arrive in several reads, so the search covers all the text so far. A
      // client that ends before the blank line gets no reply.
      if (request.find("\r\n\r\n") != std::string::npos) break;
    }
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    (void)c.write_all(reply);
    c.close_notify();
  };
}

std::function<void(TlsServerConnection&)> forward_handler(uint16_t backend_port, ClientLineFilter filter) {
  // Each TLS client gets a backend connection of its own, opened when its handler starts.
  return [backend_port, filter](TlsServerConnection& c) {
    auto backend = tcp_connect("127.0.0.1", backend_port, {});
    if (!backend) return;
    uint8_t buf[16384];
    std::string pending;
    // Client bytes go on as they come, or line by line through the filter.
    auto to_backend = [&](std::string_view bytes) {
      if (!filter) return bool(backend->write_all(bytes));
      pending.append(bytes);
      // Only whole lines pass the filter: of "a\r\nb" the line "a\r\n" is handled now and "b"
      // waits in pending for its LF.
      for (std::size_t lf; (lf = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, lf + 1);
        pending.erase(0, lf + 1);
        if (auto answer = filter(line)) {
          if (!c.write_all(*answer)) return false;
        } else if (!backend->write_all(line)) {
          return false;
        }
      }
      return true;
    };
    while (!c.stopping()) {
      // Bytes already decrypted inside OpenSSL do not show on the socket.
      if (SSL_pending(c.ssl()) == 0) {
        pollfd p[2] = {{c.fd(), POLLIN, 0}, {backend->fd(), POLLIN, 0}};
        if (::poll(p, 2, 100) <= 0) continue;
        // Any event counts, a hang-up too, since the read then tells data from the end. If the
        // backend is quiet, poll's positive result came from the client, which is read below.
        if (p[1].revents) {
          auto n = backend->read(buf);
          if (!n || *n == 0) break;
          if (!c.write_all(std::string_view(reinterpret_cast<char*>(buf), *n))) break;
          continue;
        }
      }
      auto n = c.read(buf);
      if (!n || *n == 0 || !to_backend(std::string_view(reinterpret_cast<char*>(buf), *n))) break;
    }
    c.close_notify();
  };
}

}  // namespace tarvion::testing
