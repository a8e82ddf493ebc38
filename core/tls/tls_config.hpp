// The client configurations of the program's own TLS client. Every TLS connection the
// program opens itself uses one of them; each is immutable once built and may be
// shared between threads (copies share one context). The named functions answer one
// configuration per kind for the whole process, built again only when the files its
// trust was read from (or the roots tests added) have changed; build_tls_config always
// builds a new one.
//
//   configuration   versions      groups                                    trust
//   shared          1.3, 1.2      X25519MLKEM768 X25519 secp256r1 secp384r1  built-in roots
//   strict          1.3           X25519MLKEM768                            built-in roots
//   IMAP            1.3, 1.2      X25519MLKEM768 X25519 secp256r1 secp384r1  system store
//   process default 1.3, 1.2      X25519MLKEM768                            system store
//   system          1.2 and up    OpenSSL's defaults                        system store
//
// The versions are our own floor: the machine's policy (openssl.cnf's system_default)
// may raise a minimum or the security level, never lower it (tls_policy.hpp).
//
// All but "system" offer the same nine suites and the same signature schemes; none
// sends a client certificate or an ALPN list. "system" stands for the operating
// system's TLS library that the mail clients fall back to: a context with the
// library's defaults and TLS 1.2 as the minimum, no maximum of its own.
#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "tls/tls_policy.hpp"

namespace tarvion {

enum class TlsConfigKind { Shared, StrictPq, Imap, ProcessDefault, System };
enum class TlsTrust { BuiltinRoots, SystemStore };

class TlsConfig {
 public:
  TlsConfig() = default;  // empty; only the builders below make a usable one
  explicit operator bool() const { return inner_ != nullptr; }

  TlsConfigKind kind() const;
  TlsTrust trust() const;
  // The key-exchange groups offered, in order of preference; empty for System.
  const std::vector<std::string>& groups() const;
  // "tarvion" for the own client's configurations, "system" for System.
  std::string_view engine() const;
  // The context our own connections are made from. Never change it: it is shared.
  SSL_CTX* ssl_ctx() const;
  // Its minimum version and security level, ours and the effective ones once the
  // machine's policy is applied (never below ours; see tls_policy.hpp).
  const TlsLimits& limits() const;

  struct Inner;  // defined in tls_config.cpp only

 private:
  friend Result<TlsConfig> build_tls_config(TlsConfigKind kind);
  friend Status apply_tls_config(SSL_CTX* ctx, const TlsConfig& config);
  std::shared_ptr<const Inner> inner_;
};

Result<TlsConfig> shared_tls_client_config();
Result<TlsConfig> strict_pq_client_config();
Result<TlsConfig> imap_tls_client_config();
// What the process default stands for: the SMTP client's own TLS and the updater.
Result<TlsConfig> default_tls_client_config();
Result<TlsConfig> system_tls_client_config();
Result<TlsConfig> build_tls_config(TlsConfigKind kind);

// Loads the post-quantum provider (with OpenSSL's default one) before any TLS context
// exists; called first thing at start-up, and by every builder above. Later calls
// change nothing and answer the first outcome, so start-up can check it once.
Status install_default_tls_provider();

// Puts a configuration's versions, suites, groups, signature schemes, trust and peer
// verification onto a context made elsewhere (libcurl's, see tls_curl.hpp). The
// configuration must outlive the context only for the trust store, which the context
// takes its own reference to.
Status apply_tls_config(SSL_CTX* ctx, const TlsConfig& config);

// The names TlsFacts uses: "TLSv1_3", "TLSv1_2" (else empty) and "X25519MLKEM768",
// "X25519", "secp256r1", "secp384r1" (else empty), from a live connection.
std::string tls_version_name(const SSL* ssl);
std::string tls_group_name(const SSL* ssl);
// The 16-bit code point of the negotiated group (0 when none). OpenSSL reports
// provider groups as 0x1000000 | id, so only the low 16 bits count.
unsigned tls_group_id(const SSL* ssl);

// A host name fit to be sent as SNI and checked against the certificate: a DNS name
// (not an IP literal).
bool is_dns_name(std::string_view host);
bool is_ip_literal(std::string_view host);

}  // namespace tarvion
