#include "tls/tls_failure.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/sslerr.h>

namespace tarvion {
namespace {

TEST(TlsFailure, ClassifiesTexts) {
  struct Case {
    const char* text;
    TlsFailureKind kind;
  };
  const Case cases[] = {
      {"error:0A000410:SSL routines::sslv3 alert handshake failure", TlsFailureKind::Incompatible},
      {"error:0A000417:SSL routines::sslv3 alert illegal parameter", TlsFailureKind::Incompatible},
      {"error:0A00042E:SSL routines::tlsv1 alert protocol version", TlsFailureKind::Incompatible},
      {"error:0A00042F:SSL routines::tlsv1 alert insufficient security", TlsFailureKind::Incompatible},
      {"error:0A000102:SSL routines::unsupported protocol", TlsFailureKind::Incompatible},
      {"error:0A0000C1:SSL routines::no shared cipher", TlsFailureKind::Incompatible},
      {"error:0A00019A:SSL routines::no shared groups", TlsFailureKind::Incompatible},
      // libcurl puts its library name in front.
      {"OpenSSL/3.0.22: error:0A000410:SSL routines::sslv3 alert handshake failure", TlsFailureKind::Incompatible},
      {"error:0A000086:SSL routines::certificate verify failed (unable to get local issuer certificate)",
       TlsFailureKind::CertificateRefused},
      {"SSL certificate problem: self-signed certificate", TlsFailureKind::CertificateRefused},
      // Other alerts are not incompatibility: the peer refused something else.
      {"error:0A000418:SSL routines::tlsv1 alert unknown ca", TlsFailureKind::Other},
      {"error:0A00010B:SSL routines::wrong version number", TlsFailureKind::Other},
      {"error:0A000126:SSL routines::unexpected eof while reading", TlsFailureKind::Io},
      {"Connection timed out (os error 110)", TlsFailureKind::Io},
      {"unexpected end of file", TlsFailureKind::Io},
      {"invalid dns name", TlsFailureKind::Other},
      {"error:ZZ:not a code", TlsFailureKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_tls_failure(c.text), c.kind) << c.text;
}

TEST(TlsFailure, ClassifiesPackedCodesAndErrors) {
  EXPECT_EQ(classify_openssl_error(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_NO_SUITABLE_KEY_SHARE)), TlsFailureKind::Incompatible);
  EXPECT_EQ(classify_openssl_error(ERR_PACK(ERR_LIB_X509, 0, SSL_R_NO_SHARED_CIPHER)), TlsFailureKind::Other);
  EXPECT_EQ(classify_tls_failure(os_io_error(ECONNRESET)), TlsFailureKind::Io);
  EXPECT_EQ(classify_tls_failure(io_error("error:0A000410:SSL routines::sslv3 alert handshake failure")),
            TlsFailureKind::Incompatible);
}

}  // namespace
}  // namespace tarvion
