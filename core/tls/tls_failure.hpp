// One reading of TLS failures, shared by IMAP and SMTP. The own TLS client (and
// libcurl over it) word their failures with OpenSSL's packed error code inside the
// text ("error:0A000410:SSL routines::sslv3 alert handshake failure"), so a failure
// can be classified from its text wherever it ends up.
#pragma once

#include <optional>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

// Each reading is a row of the table of error kinds:
// - TlsIncompatible: the peer cannot agree with us: it sent handshake_failure,
//   illegal_parameter, protocol_version or insufficient_security, or its answer used a
//   version, suite or group we did not offer, or we found no version, suite, group or
//   signature scheme in common;
// - CertificateRefused: the server's certificate (chain or name) was not accepted;
// - Dropped: the connection broke, closed early or timed out;
// - ConnectionFailed: anything else.
ErrorId classify_openssl_error(unsigned long packed);
// The first packed code OpenSSL wrote into a failure text, if any.
std::optional<unsigned long> openssl_packed_error(std::string_view text);
ErrorId classify_tls_failure(std::string_view text);
// A Tls error with an operating-system error number is Dropped; otherwise by its text.
ErrorId classify_tls_failure(const CoreError& error);
// A failed TLS connection (kind Tls, the library's words) as the place of failure says it
// (`where`: Imap, Smtp, ...): the row it already has (a policy's refusal, a port without
// TLS), else the row of its reading; the library's words in quotes after the sentence.
CoreError tls_failure_error(CoreErrorKind where, const CoreError& tls);

// A core error as the user reads it: the row it is shown by and its text. A text without a
// row of its own that is SQLite's or the connection's words goes in quotes after the row of
// the place it happened; any other text is shown as core_error_display gives it.
struct ShownError {
  ErrorId id = ErrorId::Failed;
  std::string text;
};
ShownError shown_error(const CoreError& e);

}  // namespace tarvion
