/*
 * Turns the words of a failed connection into an error id. A packed OpenSSL code inside the text
 * decides when there is one, fixed phrases come next, and ConnectionFailed is what remains.
 * tls_failure_error and shown_error build on that reading, the first to move an error to the place
 * it happened, the second to choose what the user reads; both skip the reading when the error
 * already carries an id.
 */
#include "tls/tls_failure.hpp"

#include <openssl/err.h>
#include <openssl/sslerr.h>

#include <charconv>

#include "tls/io_failure.hpp"

namespace tarvion {

ErrorId classify_openssl_error(unsigned long packed) {
  // Reason numbers have a meaning only within their own library, so codes from other parts of
  // OpenSSL must not reach the switch.
  if (ERR_GET_LIB(packed) != ERR_LIB_SSL) return ErrorId::ConnectionFailed;
  switch (ERR_GET_REASON(packed)) {
    // Fatal alerts received from the peer.
    case SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE:
    case SSL_R_SSLV3_ALERT_ILLEGAL_PARAMETER:
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_TLSV1_ALERT_INSUFFICIENT_SECURITY:
    // Found locally: nothing in common, or an answer outside what we offered.
    case SSL_R_NO_SHARED_CIPHER:
    case SSL_R_NO_SHARED_GROUPS:
    case SSL_R_NO_SUITABLE_GROUPS:
    case SSL_R_NO_SUITABLE_KEY_SHARE:
    case SSL_R_NO_SHARED_SIGNATURE_ALGORITHMS:
    case SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM:
    case SSL_R_NO_PROTOCOLS_AVAILABLE:
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_UNSUPPORTED_SSL_VERSION:
    case SSL_R_VERSION_TOO_LOW:
    case SSL_R_WRONG_SSL_VERSION:
    case SSL_R_WRONG_CIPHER_RETURNED:
    case SSL_R_UNKNOWN_CIPHER_RETURNED:
    case SSL_R_WRONG_CURVE:
    case SSL_R_BAD_KEY_SHARE:
    case SSL_R_WRONG_SIGNATURE_TYPE:
    case SSL_R_MISSING_SUPPORTED_GROUPS_EXTENSION:
    case SSL_R_INSUFFICIENT_SECURITY: return ErrorId::TlsIncompatible;
    case SSL_R_CERTIFICATE_VERIFY_FAILED: return ErrorId::CertificateRefused;
    case SSL_R_UNEXPECTED_EOF_WHILE_READING: return ErrorId::Dropped;
    default: return ErrorId::ConnectionFailed;
  }
}

std::optional<unsigned long> openssl_packed_error(std::string_view text) {
  // As ERR_error_string writes it: "error:" and eight hex digits, then a colon.
  for (size_t at = text.find("error:"); at != std::string_view::npos; at = text.find("error:", at + 1)) {
    std::string_view rest = text.substr(at + 6);
    // Eight digits and a colon need nine characters, and the size test must come first to keep
    // rest[8] in bounds. An "error:" followed by ordinary words fails here and the search goes on
    // behind it.
    if (rest.size() < 9 || rest[8] != ':') continue;
    unsigned long packed = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + 8, packed, 16);
    // from_chars stops without an error at the first character that is not hex: "12G45678" would
    // give 0x12. Only the end position shows that all eight were digits.
    if (ec != std::errc() || end != rest.data() + 8) continue;
    return packed;
  }
  return std::nullopt;
}

ErrorId classify_tls_failure(std::string_view text) {
  // A packed code settles the matter even when it reads as ConnectionFailed; the phrases below are
  // tried only without one.
  if (auto packed = openssl_packed_error(text)) return classify_openssl_error(*packed);
  // libcurl words a refused certificate without the packed code.
  if (text.find("SSL certificate problem") != std::string_view::npos ||
      text.find("certificate verify failed") != std::string_view::npos)
    return ErrorId::CertificateRefused;
  if (text.find("(os error ") != std::string_view::npos || text == "unexpected end of file" ||
      text == "the peer closed the TLS session")
    return ErrorId::Dropped;
  return ErrorId::ConnectionFailed;
}

ErrorId classify_tls_failure(const CoreError& error) {
  if (error.kind == CoreErrorKind::Tls && error.code != 0) return ErrorId::Dropped;
  return classify_tls_failure(error.text);
}

CoreError tls_failure_error(CoreErrorKind where, const CoreError& tls) {
  if (tls.id != ErrorId::None) {
    CoreError e = tls;
    e.kind = where;
    return e;
  }
  // A failure with the system's number is the network's: refused, timed out, broken.
  ErrorId id = tls.code != 0 ? io_network_id(tls) : ErrorId::None;
  // Reached with None when there is no system number or io_network_id has no row for it. In the
  // second case a Tls error becomes Dropped, since its code is not 0.
  if (id == ErrorId::None) id = classify_tls_failure(tls);
  return kinded_error(where, id, tls.text);
}

ShownError shown_error(const CoreError& e) {
  ErrorId id = core_error_id(e);
  // Only a Tls error without an id is read again; otherwise the answer of core_error_id stands.
  if (e.id == ErrorId::None && e.kind == CoreErrorKind::Tls) id = classify_tls_failure(e);
  if (e.id == ErrorId::None && (e.kind == CoreErrorKind::Db || e.kind == CoreErrorKind::Tls))
    return {id, error_kind_text(id, e.text)};
  return {id, core_error_display(e)};
}

}  // namespace tarvion
