#include "mail/imap_client.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/ascii.hpp"
#include "kabrix/google_token.hpp"
#include "mail/imap_client_folders.hpp"
#include "tls/tls_config.hpp"
#include "tls/tls_facts.hpp"
#include "tls/tls_failure.hpp"
#include "tls/tls_stream.hpp"
#include "base/utf8.hpp"
#include "vault/vault.hpp"

namespace tarvion {

namespace {

constexpr std::size_t kPlainBuffer = 8192;
constexpr std::string_view kStarttlsCommand = "V0 STARTTLS\r\n";

using SteadyTime = std::chrono::steady_clock::time_point;

// The deadline of one operation on the clock of its time limits.
class OperationClock {
 public:
  explicit OperationClock(const ImapTimeouts& t) : clock_(t.clock), limit_(t.operation), deadline_(now() + t.operation) {}

  SteadyTime now() const { return clock_ ? clock_() : std::chrono::steady_clock::now(); }
  // What is left of the operation, never below zero.
  std::chrono::milliseconds left() const {
    auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now());
    return std::max(rest, std::chrono::milliseconds(0));
  }
  bool over() const { return left().count() == 0; }
  void renew() { deadline_ = now() + limit_; }
  imap::IoError expired() const { return imap::IoError{imap_deadline_text(limit_), ETIMEDOUT}; }
  // The same deadline before the session exists, told as the session tells it.
  CoreError expired_error() const {
    return imap_error_to_core(
        imap::ImapLibError{.kind = imap::ImapErrorKind::Io, .detail = expired().text, .os_error = ETIMEDOUT});
  }

 private:
  ImapTimeouts::Clock clock_;
  std::chrono::milliseconds limit_;
  SteadyTime deadline_;
};

// A socket time-out of at most `limit`, cut to what is left of the operation.
void cap_socket_timeout(int fd, int option, std::chrono::milliseconds limit, const OperationClock& op) {
  auto wait = std::max(std::min(limit, op.left()), std::chrono::milliseconds(1));
  timeval tv{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// The TLS connection as the IMAP library's byte stream, every read and write bounded by
// the operation's deadline as well as by its own time-out.
class ImapStream final : public imap::ByteStream {
 public:
  ImapStream(TlsStream tls, const ImapTimeouts& t, OperationClock op)
      : tls_(std::move(tls)), read_(t.read), write_(t.write), op_(std::move(op)) {}
  ~ImapStream() override { tls_.close_notify(); }

  std::expected<std::size_t, imap::IoError> read_some(std::span<char> into) override {
    if (op_.over()) return std::unexpected(op_.expired());
    cap_socket_timeout(tls_.fd(), SO_RCVTIMEO, read_, op_);
    auto n = tls_.read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(into.data()), into.size()));
    if (!n) return std::unexpected(op_.over() ? op_.expired() : imap::IoError{n.error().text, n.error().code});
    return *n;
  }
  std::expected<void, imap::IoError> write_all(std::string_view bytes) override {
    if (op_.over()) return std::unexpected(op_.expired());
    cap_socket_timeout(tls_.fd(), SO_SNDTIMEO, write_, op_);
    auto w = tls_.write_all(bytes);
    if (!w) return std::unexpected(op_.over() ? op_.expired() : imap::IoError{w.error().text, w.error().code});
    return {};
  }
  void renew_deadline() { op_.renew(); }

 private:
  TlsStream tls_;
  std::chrono::milliseconds read_;
  std::chrono::milliseconds write_;
  OperationClock op_;
};

// Lines of the plain exchange before STARTTLS, read through a buffer that is thrown away
// with the reader: nothing the server sent ahead of the handshake may reach the session.
class PlainLineReader {
 public:
  explicit PlainLineReader(Socket& socket) : socket_(socket) {}

  // The next line with its LF; empty at the end of the stream.
  Result<std::string> line() {
    std::string out;
    for (;;) {
      if (pos_ == end_) {
        auto n = socket_.read(std::span<uint8_t>(buf_, kPlainBuffer));
        if (!n) return fail(io_error_to_core(n.error()));
        if (*n == 0) break;
        pos_ = 0;
        end_ = *n;
      }
      while (pos_ < end_) {
        char c = static_cast<char>(buf_[pos_++]);
        out.push_back(c);
        if (c == '\n') return checked(std::move(out));
      }
      // A plain greeting is short; a server that never ends its line is not an IMAP server.
      if (out.size() > 64 * 1024) return fail(kinded_error(CoreErrorKind::Imap, ErrorId::ReplyTooLong));
    }
    return checked(std::move(out));
  }

 private:
  static Result<std::string> checked(std::string line) {
    if (!utf8_valid(line)) return fail(kinded_error(CoreErrorKind::Imap, ErrorId::ReplyUnreadable));
    return line;
  }
  Socket& socket_;
  uint8_t buf_[kPlainBuffer];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

Status run_starttls(Socket& socket) {
  PlainLineReader reader(socket);
  auto greeting = reader.line();
  if (!greeting) return fail(greeting.error());
  if (greeting->size() < 4 || !greeting->starts_with("* OK"))
    return fail(kinded_error(CoreErrorKind::Imap, ErrorId::NoGreeting, *greeting));
  if (auto w = socket.write_all(kStarttlsCommand); !w) return fail(io_error_to_core(w.error()));
  for (;;) {
    auto line = reader.line();
    if (!line) return fail(line.error());
    if (line->empty()) return fail(filled_error(CoreErrorKind::Imap, ErrorId::StarttlsClosed));
    if (line->size() < 3 || !line->starts_with("V0 ")) continue;
    if (line->size() >= 5 && line->starts_with("V0 OK")) return {};
    return fail(kinded_error(CoreErrorKind::Imap, ErrorId::StarttlsRefused, *line));
  }
}

// Own TLS first; on any failure one line to standard error and the system library. Both
// handshakes end at the operation's deadline.
Result<std::unique_ptr<imap::ByteStream>> open_tls(const Account& account, const ImapTimeouts& t,
                                                   const OperationClock& op) {
  std::string failure;
  if (auto socket = imap_starttls(account, t); !socket) {
    failure = core_error_display(socket.error());
  } else if (auto config = imap_tls_client_config(); !config) {
    failure = config.error().text;
  } else if (auto tls = TlsStream::connect(std::move(*socket), *config, account.imap_host, op.left()); !tls) {
    failure = tls.error().text;
  } else {
    tls_facts_record(tls_facts_key("imap", account.imap_host, account.imap_port), tls->facts());
    return std::make_unique<ImapStream>(std::move(*tls), t, op);
  }
  if (op.over()) return fail(op.expired_error());

  std::string line = "IMAP " + account.imap_host + ": naše TLS zlyhalo (" + failure + "), skúšam systémové\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);

  auto socket = imap_starttls(account, t);
  if (!socket) return fail(socket.error());
  auto config = system_tls_client_config();
  if (!config) return fail(kinded_error(CoreErrorKind::Imap, ErrorId::ConnectionFailed, config.error().text));
  auto tls = TlsStream::connect(std::move(*socket), *config, account.imap_host, op.left());
  if (!tls && op.over()) return fail(op.expired_error());
  // Said by its kind, as SMTP says it: the library's words only in quotes after it.
  if (!tls) return fail(tls_failure_error(CoreErrorKind::Imap, tls.error()));
  tls_facts_record(tls_facts_key("imap", account.imap_host, account.imap_port), tls->facts());
  return std::make_unique<ImapStream>(std::move(*tls), t, op);
}

Result<imap::ImapSession> login_password(imap::ImapConnection conn, const Account& account) {
  auto password = vault_get(account.id);
  if (!password) return fail(password.error());
  auto session = imap::session_login(std::move(conn), account.username, *password);
  if (!session && session.error().error.kind == imap::ImapErrorKind::No)
    return fail(kinded_error(CoreErrorKind::Imap, ErrorId::LoginRefused, session.error().error.detail));
  if (!session) return fail(imap_error_to_core(session.error().error));
  return std::move(*session);
}

Result<imap::ImapSession> login_google(imap::ImapConnection conn, const Account& account,
                                       const GoogleTokenSource& tokens) {
  if (!tokens) return fail(filled_error(CoreErrorKind::Other, ErrorId::GoogleNotLinked));
  auto token = tokens(account);
  if (!token) return fail(token.error());
  auto first = imap_authenticate_xoauth2(std::move(conn), account.username, *token);
  if (first) return std::move(*first);
  // The cached token may have been revoked or expired early: drop it and ask once more.
  (void)vault_remove(google_token_key(account.email));
  auto fresh = tokens(account);
  if (!fresh) return fail(fresh.error());
  auto second = imap_authenticate_xoauth2(std::move(first.error().connection), account.username, *fresh);
  if (second) return std::move(*second);
  return fail(google_login_refused(second.error().error, first.error().error, account));
}

}  // namespace

GoogleTokenSource google_token_source() {
  return [](const Account& account) { return google_token_via_kabrix(account.email); };
}

namespace {

// A refusal whose response code says the folder is not there (NONEXISTENT; TRYCREATE for the
// target of a copy or an append): another client deleted or renamed it since it was listed.
bool names_missing_folder(const imap::ImapLibError& e) {
  std::string code = ascii_lower(e.code);
  return code == "nonexistent" || code == "trycreate";
}

}  // namespace

CoreError imap_error_to_core(const imap::ImapLibError& e) {
  // Each said by its row; the server's or the library's words only in quotes after it.
  switch (e.kind) {
    case imap::ImapErrorKind::ConnectionLost: return kinded_error(CoreErrorKind::Imap, ErrorId::Dropped);
    case imap::ImapErrorKind::Validate:
      return kinded_error(CoreErrorKind::Imap, ErrorId::BadCharacter, imap::imap_error_text(e));
    case imap::ImapErrorKind::TooLarge: return kinded_error(CoreErrorKind::Imap, ErrorId::ReplyTooLong, e.detail);
    case imap::ImapErrorKind::No:
      if (names_missing_folder(e)) return kinded_error(CoreErrorKind::Imap, ErrorId::FolderGone, e.detail);
      [[fallthrough]];
    case imap::ImapErrorKind::Bad: return kinded_error(CoreErrorKind::Imap, ErrorId::ImapFailed, e.detail);
    case imap::ImapErrorKind::ParseInvalid:
    case imap::ImapErrorKind::ParseUnexpected:
    case imap::ImapErrorKind::ParseAuthentication:
    case imap::ImapErrorKind::ParseDataNotUtf8:
      return kinded_error(CoreErrorKind::Imap, ErrorId::ReplyUnreadable, e.detail);
    case imap::ImapErrorKind::Append: return kinded_error(CoreErrorKind::Imap, ErrorId::ImapFailed, e.detail);
    case imap::ImapErrorKind::Io:
      // The stream's failure with the system's number: the network's kind, the system's words.
      if (e.os_error != 0) {
        CoreError io{CoreErrorKind::Tls, e.detail, e.os_error};
        if (ErrorId id = io_network_id(io); id != ErrorId::None) return kinded_error(CoreErrorKind::Imap, id, e.detail);
      }
      break;
  }
  return kinded_error(CoreErrorKind::Imap, ErrorId::ConnectionFailed, e.detail);
}

std::string imap_deadline_text(std::chrono::milliseconds operation) {
  return "server nedokončil odpoveď do " + std::to_string((operation.count() + 999) / 1000) +
         " s, operácia sa zastavila";
}

std::unique_ptr<imap::ByteStream> imap_byte_stream(TlsStream tls) {
  return std::make_unique<ImapStream>(std::move(tls), kImapTimeouts, OperationClock(kImapTimeouts));
}

Result<Socket> imap_starttls(const Account& account, const ImapTimeouts& timeouts) {
  ConnectOptions options;
  options.timeout = timeouts.connect;
  auto socket = tcp_connect(account.imap_host, account.imap_port, options);
  if (!socket) return fail(io_error_to_core(socket.error()));
  // The plain exchange before the handshake waits no longer than the whole operation may.
  if (auto t = socket->set_timeouts(std::min(timeouts.read, timeouts.operation), std::min(timeouts.write, timeouts.operation)); !t)
    return fail(io_error_to_core(t.error()));
  if (account.imap_security == Security::Starttls)
    if (auto s = run_starttls(*socket); !s) return fail(s.error());
  return std::move(*socket);
}

std::string xoauth2_sasl_string(std::string_view user, std::string_view token) {
  std::string s = "user=";
  s.append(user).append("\x01").append("auth=Bearer ").append(token).append("\x01\x01");
  return s;
}

std::expected<imap::ImapSession, imap::LoginFailure> imap_authenticate_xoauth2(imap::ImapConnection connection,
                                                                               std::string_view user,
                                                                               std::string_view token) {
  std::string sasl = xoauth2_sasl_string(user, token);
  bool sent = false;
  // After the token a continuation carries the server's error report; the mechanism
  // answers it with an empty response so that the server sends its tagged NO.
  imap::Authenticator answer = [&](std::string_view) -> std::string {
    if (sent) return {};
    sent = true;
    return sasl;
  };
  return imap::session_authenticate(std::move(connection), "XOAUTH2", answer);
}

CoreError google_login_refused(const imap::ImapLibError& second, const imap::ImapLibError& first,
                               const Account& account) {
  // The server's own words of each refusal, the latest first, in the quote.
  std::string words = second.detail;
  if (!first.detail.empty() && first.detail != second.detail) words += " · " + first.detail;
  return filled_error(CoreErrorKind::Imap, ErrorId::GoogleLoginRefused, {account.email}, words);
}

Result<imap::ImapSession> imap_connect(const Account& account) { return imap_connect(account, google_token_source()); }

Result<imap::ImapSession> imap_connect(const Account& account, const GoogleTokenSource& tokens,
                                       const ImapTimeouts& timeouts) {
  auto stream = open_tls(account, timeouts, OperationClock(timeouts));
  if (!stream) return fail(stream.error());
  imap::ImapConnection conn(std::move(*stream));
  if (account.imap_security == Security::ImplicitTls) {
    std::string greeting;
    if (auto n = imap::imap_read_line(conn, greeting); !n) return fail(imap_error_to_core(n.error()));
  }
  if (account.auth == kGoogleAuth) return login_google(std::move(conn), account, tokens);
  return login_password(std::move(conn), account);
}

Status imap_logout(imap::ImapSession& session) {
  if (auto r = imap::imap_command(session, "LOGOUT"); !r) return fail(imap_error_to_core(r.error()));
  return {};
}

void imap_end_session(imap::ImapSession& session) { (void)imap_logout(session); }

void imap_renew_deadline(imap::ImapSession& session) {
  if (auto* stream = dynamic_cast<ImapStream*>(&session.stream())) stream->renew_deadline();
}

Result<imap::ImapSession> imap_open_folder(const Account& account, std::string_view folder, imap::MailboxState* state,
                                           const ImapTimeouts& timeouts) {
  auto s = imap_connect(account, google_token_source(), timeouts);
  if (!s) return fail(s.error());
  auto box = imap::imap_select(*s, folder);
  if (!box) return fail(session_select_failure(*s, folder, box.error()));
  if (state) *state = std::move(*box);
  return std::move(*s);
}

}  // namespace tarvion
