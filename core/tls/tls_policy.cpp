/*
 * Decides whether a failed handshake is owed to this computer's policy and words that for the
 * user. raise_tls_limits brings a context up to our limits and records ours beside the effective
 * ones. After a failure, one of the two handshake readers reduces the connection or its error text
 * to a TlsHandshakeSeen. tls_policy_refusal compares the limits with it, and tls_policy_error
 * turns a refusal into an error.
 */
#include "tls/tls_policy.hpp"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>

#include "tls/tls_failure.hpp"

namespace tarvion {

namespace {

// OpenSSL's security levels: the bits of security each asks for, and the RSA key size
// that gives them.
int level_security_bits(int level) {
  static constexpr int bits[] = {0, 80, 112, 128, 192, 256};
  // The clamp keeps the index inside the table: a level above 5 counts as 5, a negative one as 0.
  return bits[std::clamp(level, 0, 5)];
}
int level_rsa_bits(int level) {
  static constexpr int bits[] = {0, 1024, 2048, 3072, 7680, 15360};
  return bits[std::clamp(level, 0, 5)];
}

bool version_refused(int reason) {
  return reason == SSL_R_TLSV1_ALERT_PROTOCOL_VERSION || reason == SSL_R_UNSUPPORTED_PROTOCOL ||
         reason == SSL_R_VERSION_TOO_LOW;
}

bool key_too_small(const TlsHandshakeSeen& s) {
  return s.verify == X509_V_ERR_EE_KEY_TOO_SMALL || s.verify == X509_V_ERR_CA_KEY_TOO_SMALL ||
         s.reason == SSL_R_DH_KEY_TOO_SMALL || s.reason == SSL_R_EE_KEY_TOO_SMALL || s.reason == SSL_R_CA_KEY_TOO_SMALL;
}

bool digest_too_weak(const TlsHandshakeSeen& s) {
  return s.verify == X509_V_ERR_CA_MD_TOO_WEAK || s.reason == SSL_R_CA_MD_TOO_WEAK;
}

}  // namespace

std::string tls_version_label(int version) {
  // The protocol numbers of TLS 1.0 to 1.3 are consecutive, so the difference is the minor
  // version: 0x0303 - 0x0301 = 2 gives "TLS 1.2".
  if (version >= TLS1_VERSION && version <= TLS1_3_VERSION) return fmt::format("TLS 1.{}", version - TLS1_VERSION);
  return "SSL 3";
}

TlsLimits raise_tls_limits(SSL_CTX* ctx, int own_min_version, int own_level) {
  // OpenSSL answers 0 when no minimum is set, which also compares as lower and is replaced by
  // ours.
  if (SSL_CTX_get_min_proto_version(ctx) < own_min_version) SSL_CTX_set_min_proto_version(ctx, own_min_version);
  if (SSL_CTX_get_security_level(ctx) < own_level) SSL_CTX_set_security_level(ctx, own_level);
  // The effective values must be read after both setters have run; they are what
  // tls_policy_refusal later measures against ours.
  return {own_min_version, static_cast<int>(SSL_CTX_get_min_proto_version(ctx)), own_level,
          SSL_CTX_get_security_level(ctx)};
}

// key_type stays empty here, so tls_policy_refusal cannot compare the key with our own level and
// names it only in general words.
TlsHandshakeSeen tls_handshake_seen_in(std::string_view text) {
  TlsHandshakeSeen seen;
  if (auto packed = openssl_packed_error(text); packed && ERR_GET_LIB(*packed) == ERR_LIB_SSL)
    seen.reason = ERR_GET_REASON(*packed);
  // The verifier's reason as OpenSSL words it, which both our streams and libcurl write.
  for (long v : {X509_V_ERR_EE_KEY_TOO_SMALL, X509_V_ERR_CA_KEY_TOO_SMALL, X509_V_ERR_CA_MD_TOO_WEAK})
    if (text.find(X509_verify_cert_error_string(v)) != std::string_view::npos) seen.verify = v;
  return seen;
}

TlsHandshakeSeen tls_handshake_seen(const SSL* ssl, unsigned long packed_error) {
  TlsHandshakeSeen seen;
  // A packed code of 0 belongs to no library, so reason stays 0 and matches none of the refusal
  // tests.
  if (ERR_GET_LIB(packed_error) == ERR_LIB_SSL) seen.reason = ERR_GET_REASON(packed_error);
  seen.verify = SSL_get_verify_result(ssl);
  // The chain the server sent, kept by OpenSSL even when the verifier refused it.
  STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl);
  // A missing chain skips the loop. The chain and its keys are borrowed from the connection, so
  // nothing is freed here.
  for (int i = 0; chain && i < sk_X509_num(chain); ++i) {
    EVP_PKEY* key = X509_get0_pubkey(sk_X509_value(chain, i));
    if (!key) continue;
    int security = EVP_PKEY_get_security_bits(key);
    // Keeps the weakest key, the earlier one on a tie. Security bits are compared because sizes of
    // different key types are not comparable: a 256-bit EC key gives 128, an RSA key of 2048 bits
    // only 112.
    if (!seen.key_type.empty() && security >= seen.key_security_bits) continue;
    const char* type = EVP_PKEY_get0_type_name(key);
    seen.key_type = type ? type : "?";
    seen.key_bits = EVP_PKEY_get_bits(key);
    seen.key_security_bits = security;
  }
  // Inspecting keys can leave entries in the thread's error queue, which a later TLS call could
  // take for its own failure. Callers must therefore fetch packed_error before this call.
  ERR_clear_error();
  return seen;
}

std::optional<TlsPolicyRefusal> tls_policy_refusal(const TlsLimits& l, const TlsHandshakeSeen& s) {
  if (version_refused(s.reason) && l.min_version > l.own_min_version) {
    // Nothing from our minimum up was left to offer below the policy's minimum, and the
    // server has nothing at or above it: its best is below the policy's minimum.
    std::string refused;
    // With our minimum at TLS 1.2 and the policy's at 1.3 the loop runs once: refused is "TLS 1.2"
    // and offered "najviac TLS 1.2". More versions would be joined by " a ".
    for (int v = l.own_min_version; v < l.min_version; ++v)
      refused += (refused.empty() ? "" : " a ") + tls_version_label(v);
    return TlsPolicyRefusal{TlsPolicyRule::Version, refused, "najviac " + tls_version_label(l.min_version - 1)};
  }
  // From here on only the level matters. If the policy did not raise it, our own settings would
  // have failed on the same key or signature.
  if (l.level <= l.own_level) return std::nullopt;
  // With our level 2 and the policy's 3, an RSA 2048 key has 112 bits of security: enough for our
  // 112, short of the policy's 128, so the policy is named. An RSA 1024 key has 80 and fails both,
  // so the answer is none.
  if (key_too_small(s)) {
    // A key our own level refuses as well is the server's weakness, not the policy's.
    if (!s.key_type.empty() && s.key_security_bits < level_security_bits(l.own_level)) return std::nullopt;
    std::string offered = s.key_type.empty() ? "slabší kľúč" : fmt::format("{} {} bitov", s.key_type, s.key_bits);
    return TlsPolicyRefusal{TlsPolicyRule::KeySize,
                            fmt::format("kľúče slabšie ako RSA {} bitov (úroveň {})", level_rsa_bits(l.level), l.level),
                            std::move(offered)};
  }
  if (digest_too_weak(s))
    return TlsPolicyRefusal{TlsPolicyRule::Signature,
                            fmt::format("podpisy certifikátov slabšie ako úroveň {}", l.level), "slabší podpis"};
  return std::nullopt;
}

std::string tls_policy_setting(const TlsLimits& l) {
  std::string out;
  if (l.min_version > l.own_min_version) out = "najmenej " + tls_version_label(l.min_version);
  if (l.level > l.own_level) out += fmt::format("{}úroveň zabezpečenia {}", out.empty() ? "" : ", ", l.level);
  return out;
}

CoreError tls_policy_error(CoreErrorKind kind, const TlsPolicyRefusal& r, std::string_view outside) {
  CoreError e = filled_error(kind, ErrorId::TlsPolicyRefused, {r.refused, r.offered});
  if (!outside.empty()) e.text.append(" („").append(outside).append("“)");
  // The same words are kept apart without quotes, because probe_tls shows them separately from the
  // sentence.
  e.outside = std::string(outside);
  return e;
}

}  // namespace tarvion
