// This computer's TLS policy against our own settings. OpenSSL puts the machine's
// system_default section (openssl.cnf: MinProtocol, CipherString with @SECLEVEL, ...)
// onto every context it makes; our configurations only ever make those settings
// stricter, never weaker. When a handshake fails on something our own settings would
// have allowed but the policy's do not, the policy refused the server, and the user is
// told so, with what the server offered, instead of being told the server is at fault.
//
// The decision compares the failing engine's limits (ours and the effective ones) with
// what the handshake showed (OpenSSL's reason, the certificate verifier's result, the
// server's key):
//
//   what the handshake showed                        refused by the policy when
//   protocol_version alert, unsupported protocol     the policy's minimum version is above ours
//   certificate or DH key too small                  the policy's level is above ours and the
//                                                    key (when seen) passes our own level
//   certificate signature digest too weak            the policy's level is above ours
#pragma once

#include <openssl/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

// A context's minimum protocol version and security level: what our configuration asks
// for itself and what it has once the policy is applied (never lower than ours).
struct TlsLimits {
  int own_min_version = 0;  // TLS1_2_VERSION, TLS1_3_VERSION
  int min_version = 0;
  int own_level = 0;
  int level = 0;
  bool operator==(const TlsLimits&) const = default;
};

// Our own security level: OpenSSL's level 2 (112-bit security: RSA and DH keys of at
// least 2048 bits, no SHA-1 signatures), which TLS 1.2 as our minimum stands for.
inline constexpr int kOwnSecurityLevel = 2;

// Raises the context's minimum version and security level to ours where the policy left
// them lower; answers both sides, read back from the context.
TlsLimits raise_tls_limits(SSL_CTX* ctx, int own_min_version, int own_level = kOwnSecurityLevel);

// What a failed handshake showed.
struct TlsHandshakeSeen {
  int reason = 0;        // OpenSSL's reason code (ERR_GET_REASON) of an SSL error; 0 none
  long verify = 0;       // the certificate verifier's result (X509_V_OK: none)
  std::string key_type;  // the weakest key of the server's chain: "RSA", "EC", ...; empty if not seen
  int key_bits = 0;
  int key_security_bits = 0;
  bool operator==(const TlsHandshakeSeen&) const = default;
};

// From a failed connection: its error's reason, the verifier's result and the server's
// certificate chain, which OpenSSL keeps after a refused certificate.
TlsHandshakeSeen tls_handshake_seen(const SSL* ssl, unsigned long packed_error);
// From a failure text only (libcurl's error buffer): the packed code OpenSSL wrote into it
// and the verifier's reason, without the server's key.
TlsHandshakeSeen tls_handshake_seen_in(std::string_view text);

enum class TlsPolicyRule { Version, KeySize, Signature };

struct TlsPolicyRefusal {
  TlsPolicyRule rule = TlsPolicyRule::Version;
  std::string refused;  // "TLS 1.2", "kľúče slabšie ako RSA 3072 bitov (úroveň 3)"
  std::string offered;  // "najviac TLS 1.2", "RSA 2048 bitov"
  bool operator==(const TlsPolicyRefusal&) const = default;
};

// The one decision: none when our own settings would have refused the same, or the
// failure is of another kind.
std::optional<TlsPolicyRefusal> tls_policy_refusal(const TlsLimits& limits, const TlsHandshakeSeen& seen);

// "politika zabezpečenia tohto počítača odmieta …, server ponúka … — step", then
// OpenSSL's words in quotes; of `kind` (the place of failure), row TlsPolicyRefused.
CoreError tls_policy_error(CoreErrorKind kind, const TlsPolicyRefusal& refusal, std::string_view outside);

// The policy's settings that are stricter than ours: "najmenej TLS 1.3", "úroveň
// zabezpečenia 3", both joined by ", "; empty when the policy asks for nothing more.
std::string tls_policy_setting(const TlsLimits& limits);

// "TLS 1.2" for TLS1_2_VERSION.
std::string tls_version_label(int version);

}  // namespace tarvion
