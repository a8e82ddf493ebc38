// One SMTP connection through libcurl: connect, TLS (implicit or after STARTTLS, with the
// given TLS configuration on libcurl's context), EHLO, AUTH, then either NOOP (a test of
// the connection) or MAIL FROM / RCPT TO / DATA, then QUIT. libcurl runs the protocol;
// this file fixes its settings and reads its failures into error kinds:
//
// Each failure is told by its row (SmtpFailure::id), the server's reply or libcurl's words
// quoted after the row's sentence (SmtpFailure::text):
//
//   kind         from                                          row
//   Transient    a 4xx reply                                   SmtpDeferred („4xx reply“)
//   Permanent    a 5xx reply                                   LoginRefused at AUTH, else SmtpFailed („5xx reply“)
//   Response     a reply libcurl could not read                ReplyUnreadable
//   Client       no STARTTLS, no common AUTH mechanism, the    SmtpNoStarttls, SmtpNoMechanism, SmtpNotStarted
//                client not started
//   Connection   TCP connect failed                            ConnectionFailed
//   Network      broken connection, time-out                   Dropped
//   Tls          handshake or certificate                      the row of the TLS failure's reading
//                refused by this computer's TLS policy         TlsPolicyRefused
//
// Two situations read apart from their kind: a refused RCPT says that nobody got the
// message (SmtpRecipientRefused, or SmtpRecipientDeferred when every refusal is for now),
// and a message whose answer never came after its end says that it may have gone
// (SmtpMaybeSent, which is no failure to offer again).
//
// Every recipient is asked before anything is decided (libcurl's allow-fails), so that a
// greylisting server puts off all of them at the first try and takes all at the next.
// libcurl then goes on to DATA with the recipients it has; a message with any refused
// recipient is cut before its first byte, so the server never reads its end and keeps
// nothing: one refusal sends to nobody, and the whole message is tried again together.
//
// libcurl sends QUIT when it closes the connection and ignores the answer, so a failing
// QUIT never fails a transfer. It also carries on without AUTH when the server announces
// none; a message is then withheld (no mechanism the program knows),
// since the credentials were given to be used. Among the mechanisms allowed, libcurl
// picks by its own fixed preference, in which PLAIN comes before LOGIN.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/accounts.hpp"
#include "mail/smtp_message.hpp"
#include "tls/tls_config.hpp"
#include "tls/tls_failure.hpp"
#include "tls/tls_policy.hpp"

namespace tarvion {

struct SmtpEndpoint {
  std::string host;  // used to connect and as the TLS server name
  uint16_t port = 0;
  Security security = Security::ImplicitTls;
};

enum class SaslMechanism { Plain, Login, Xoauth2 };

struct SmtpCredentials {
  std::string username;
  std::string secret;                       // password or access token
  std::vector<SaslMechanism> mechanisms;    // in order of preference
};

enum class SmtpErrorKind { Transient, Permanent, Response, Client, Connection, Network, Tls };

struct RefusedRecipient {
  std::string address;
  int code = 0;       // 4xx: for now, 5xx: for good
  std::string reply;  // the server's words after the code
  bool operator==(const RefusedRecipient&) const = default;
};

struct SmtpFailure {
  SmtpErrorKind kind = SmtpErrorKind::Client;
  int code = 0;       // the reply code of Transient and Permanent
  std::string cause;  // the server's reply text or libcurl's explanation
  // Client: the row of what could not be agreed or started; empty for libcurl's own refusal.
  std::optional<ErrorId> client;
  // The outside words as the text quotes them after the row's sentence: the code and the
  // server's words ("535 bad"), each refused recipient's, or libcurl's explanation.
  std::string outside() const;
  // For Tls (and a Network failure inside the handshake): the row the TLS client read it as;
  // set for every Tls failure, so that it alone tells a failed handshake.
  std::optional<ErrorId> tls;
  // The handshake failed because this computer's TLS policy refused the server.
  std::optional<TlsPolicyRefusal> policy;
  bool during_auth = false;  // the server refused the credentials
  bool during_noop = false;  // the server refused NOOP
  // The recipients whose RCPT TO the server refused, in the order asked. Every recipient
  // is asked; with one refused the message is sent to nobody: its end never reaches the
  // server.
  std::vector<RefusedRecipient> refused;
  // The addresses (as typed) whose local part needs SMTPUTF8, which the server does not
  // offer: refused before any of them was given to it.
  std::vector<std::string> needs_smtputf8;
  // The whole message and its end were handed over, but the answer to it never came: the
  // server may have taken it, so sending it again may deliver it twice.
  bool after_data = false;
  std::string text() const;
  // The row of the table of error kinds the failure is.
  ErrorId id() const;
};

// The failure as a CoreError: its text, named by its row, the outside words beside it (the
// verdict that names both servers once quotes a refused login's).
CoreError smtp_failure_error(const SmtpFailure& f);

struct SmtpTransferLimits {
  std::chrono::seconds network = std::chrono::seconds(60);  // connect, each read, each write
};

// NOOP over a fresh connection.
std::optional<SmtpFailure> smtp_test_connection(const SmtpEndpoint& endpoint, const SmtpCredentials& credentials,
                                                const TlsConfig& tls, SmtpTransferLimits limits = {});
// The message over a fresh connection. A message with an address whose local part is not
// ASCII first asks the server over a connection of its own whether it offers SMTPUTF8
// (libcurl then gives MAIL FROM the SMTPUTF8 parameter); without it nothing is sent.
std::optional<SmtpFailure> smtp_transfer_message(const SmtpEndpoint& endpoint, const SmtpCredentials& credentials,
                                                 const TlsConfig& tls, const BuiltMessage& message,
                                                 SmtpTransferLimits limits = {});

// The name given in EHLO: the machine's DNS host name, else "[127.0.0.1]".
std::string smtp_ehlo_name();

}  // namespace tarvion
