// Connecting an account to its IMAP server and logging in. Every IMAP operation of the
// program starts here; the sessions are owned and kept by mail/imap_sessions.hpp.
//
// Design notes.
// - TLS: the own client (IMAP configuration) is always tried first, over a fresh TCP
//   connection (after STARTTLS when the account asks for it). Any failure of that attempt
//   writes one line to standard error and a second connection goes through the system
//   TLS library. The facts of the handshake are recorded before login, never read here.
// - Every socket gets a connect, read and write time-out, so a silent server cannot hold
//   a worker for ever.
// - The password comes from the vault under the account id. Google accounts log in by
//   XOAUTH2 with a token from a GoogleTokenSource; a refused token is dropped from the
//   vault and the login tried once more with a fresh one, on the same connection.
// - Secrets never reach a trace, an error text or standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "store/accounts.hpp"
#include "base/core_error.hpp"
#include "tarvion/imap/client.hpp"
#include "tls/io_failure.hpp"
#include "tls/net_socket.hpp"
#include "tls/tls_stream.hpp"

namespace tarvion {

// Time limits of every IMAP connection.
struct ImapTimeouts {
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  std::chrono::milliseconds connect{20'000};  // per resolved address
  std::chrono::milliseconds read{90'000};     // longest silence of the server
  std::chrono::milliseconds write{60'000};
  // The whole operation, from the connection to LOGOUT: a server that answers a byte at a
  // time never runs into the read limit, and would otherwise hold the operation (and the
  // account's next sync, waiting behind it) for as long as it likes.
  std::chrono::milliseconds operation{120'000};
  Clock clock;  // empty: the steady clock
};
inline const ImapTimeouts kImapTimeouts{};

// The text of an operation stopped at its deadline (inside "IMAP: {}").
std::string imap_deadline_text(std::chrono::milliseconds operation);

// Answers a Google access token for the account's XOAUTH2 sign-in, or the error of the
// token service. After google_token_key(account.email) has been removed from the vault it
// must fetch a new token.
using GoogleTokenSource = std::function<Result<std::string>(const Account&)>;

// The source used by imap_connect(account): the companion platform's Google-token service.
GoogleTokenSource google_token_source();

// The plain connection: resolved, connected, and for Starttls past a successful
// "V0 STARTTLS" (whatever the server sent ahead is discarded).
Result<Socket> imap_starttls(const Account& account, const ImapTimeouts& timeouts = kImapTimeouts);
// A TLS connection as the IMAP library's byte stream; close_notify goes when it does.
std::unique_ptr<imap::ByteStream> imap_byte_stream(TlsStream tls);

// A logged-in session, or the error of the stage that failed. Every read and write of the
// session, the handshake and the login included, ends at the operation's deadline.
Result<imap::ImapSession> imap_connect(const Account& account);
Result<imap::ImapSession> imap_connect(const Account& account, const GoogleTokenSource& tokens,
                                       const ImapTimeouts& timeouts = kImapTimeouts);

// The SASL XOAUTH2 initial response: "user=" U ^A "auth=Bearer " T ^A ^A.
std::string xoauth2_sasl_string(std::string_view user, std::string_view token);
// AUTHENTICATE XOAUTH2 on the connection. The first continuation request gets the SASL
// string; any further one (a server reporting the failure) gets the empty response.
std::expected<imap::ImapSession, imap::LoginFailure> imap_authenticate_xoauth2(imap::ImapConnection connection,
                                                                               std::string_view user,
                                                                               std::string_view token);

// A Google sign-in refused twice: the refused-login row of Google naming the account's address,
// the server's words of both refusals (the second first) quoted after it.
CoreError google_login_refused(const imap::ImapLibError& second, const imap::ImapLibError& first,
                               const Account& account);

// Imap carrying imap_error_text of the library error.
CoreError imap_error_to_core(const imap::ImapLibError& e);

// LOGOUT; its failure is an Imap error.
Status imap_logout(imap::ImapSession& session);
// The end of every one-shot operation: LOGOUT, its outcome let go. By then the server has
// answered everything the operation asked, and what it confirmed stands whether or not
// the goodbye arrives: a lost LOGOUT never turns a done change into a failure (the cache
// would then miss what the server did).
void imap_end_session(imap::ImapSession& session);
// A whole operation's time again for a session kept open between operations; its
// deadline ran from the login.
void imap_renew_deadline(imap::ImapSession& session);

// imap_connect and SELECT of the folder: the frame of every operation on one folder. The
// folder's state (its EXISTS count) is left in `state` when asked for.
Result<imap::ImapSession> imap_open_folder(const Account& account, std::string_view folder,
                                           imap::MailboxState* state = nullptr,
                                           const ImapTimeouts& timeouts = kImapTimeouts);

}  // namespace tarvion
