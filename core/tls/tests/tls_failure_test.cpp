/*
 * Checks how TLS failures are sorted into error ids, from message text, from packed OpenSSL codes
 * and from error values. Callers such as the configuration and libcurl tests depend on this to
 * tell an incompatible peer from a refused certificate or a dropped connection.
 */
#include "tls/tls_failure.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/sslerr.h>

namespace tarvion {
namespace {

TEST(TlsFailure, ClassifiesTexts) {
  struct Case {
    const char* text;
    ErrorId kind;
  };
  // The eight hex digits are a packed OpenSSL code. In 0A000410 the bits from 23 up give 20, the
  // SSL library, and the low part 0x410 is 1040, which is 1000 plus TLS alert 40,
  // handshake_failure.
  const Case cases[] = {
      {"error:0A000410:SSL routines::sslv3 alert handshake failure", ErrorId::TlsIncompatible},
      {"error:0A000417:SSL routines::sslv3 alert illegal parameter", ErrorId::TlsIncompatible},
      {"error:0A00042E:SSL routines::tlsv1 alert protocol version", ErrorId::TlsIncompatible},
      {"error:0A00042F:SSL routines::tlsv1 alert insufficient security", ErrorId::TlsIncompatible},
      {"error:0A000102:SSL routines::unsupported protocol", ErrorId::TlsIncompatible},
      {"error:0A0000C1:SSL routines::no shared cipher", ErrorId::TlsIncompatible},
      {"error:0A00019A:SSL routines::no shared groups", ErrorId::TlsIncompatible},
      // libcurl puts its library name in front.
      {"OpenSSL/3.0.22: error:0A000410:SSL routines::sslv3 alert handshake failure", ErrorId::TlsIncompatible},
      {"error:0A000086:SSL routines::certificate verify failed (unable to get local issuer certificate)",
       ErrorId::CertificateRefused},
      {"SSL certificate problem: self-signed certificate", ErrorId::CertificateRefused},
      // Other alerts are not incompatibility: the peer refused something else.
      {"error:0A000418:SSL routines::tlsv1 alert unknown ca", ErrorId::ConnectionFailed},
      {"error:0A00010B:SSL routines::wrong version number", ErrorId::ConnectionFailed},
      {"error:0A000126:SSL routines::unexpected eof while reading", ErrorId::Dropped},
      {"Connection timed out (os error 110)", ErrorId::Dropped},
      {"unexpected end of file", ErrorId::Dropped},
      {"invalid dns name", ErrorId::ConnectionFailed},
      {"error:ZZ:not a code", ErrorId::ConnectionFailed},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_tls_failure(c.text), c.kind) << c.text;
}

TEST(TlsFailure, ClassifiesPackedCodesAndErrors) {
  EXPECT_EQ(classify_openssl_error(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_NO_SUITABLE_KEY_SHARE)), ErrorId::TlsIncompatible);
  // Reason numbers are only meaningful within their library, so the number of an SSL reason under
  // the X509 library must not count as incompatibility.
  EXPECT_EQ(classify_openssl_error(ERR_PACK(ERR_LIB_X509, 0, SSL_R_NO_SHARED_CIPHER)), ErrorId::ConnectionFailed);
  // This error carries an errno instead of an OpenSSL code, while the next one has only its text
  // to go by.
  EXPECT_EQ(classify_tls_failure(os_io_error(ECONNRESET)), ErrorId::Dropped);
  EXPECT_EQ(classify_tls_failure(io_error("error:0A000410:SSL routines::sslv3 alert handshake failure")),
            ErrorId::TlsIncompatible);
}

}  // namespace
}  // namespace tarvion
