// Telling this computer's TLS policy apart from the server's fault, and keeping the
// policy's settings on every context we configure.
#include "tls/tls_policy.hpp"

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "tls/tls_config.hpp"

namespace tarvion {
namespace {

// The fields pair our own minimum version with the one in force, then our own security level with
// the one in force. The policy is to blame only where the second of a pair is above the first, so
// equal pairs, as here, never give a policy refusal.
constexpr TlsLimits kOurs{TLS1_2_VERSION, TLS1_2_VERSION, 2, 2};
constexpr TlsLimits kTls13Policy{TLS1_2_VERSION, TLS1_3_VERSION, 2, 2};
// The minimum in force is TLS 1.3 here too, but it is our own choice, which must not be reported
// as the computer's policy.
constexpr TlsLimits kStrictOwn{TLS1_3_VERSION, TLS1_3_VERSION, 2, 2};
constexpr TlsLimits kLevel3Policy{TLS1_2_VERSION, TLS1_2_VERSION, 2, 3};

TlsHandshakeSeen reason(int r) { return {r, X509_V_OK, "", 0, 0}; }
// The two numbers are the key's size and its strength in security bits, which differ for RSA: 2048
// bits count as 112, and 1024 as 80.
TlsHandshakeSeen refused_key(std::string type, int bits, int security) {
  return {SSL_R_CERTIFICATE_VERIFY_FAILED, X509_V_ERR_EE_KEY_TOO_SMALL, std::move(type), bits, security};
}

TEST(TlsPolicyDecision, Table) {
  using R = TlsPolicyRule;
  struct Case {
    const char* what;
    TlsLimits limits;
    TlsHandshakeSeen seen;
    std::optional<TlsPolicyRefusal> refusal;
  };
  // The first text says what the policy refuses and the second what the server offers; both end up
  // in the sentence shown to the user.
  const TlsPolicyRefusal version{R::Version, "TLS 1.2", "najviac TLS 1.2"};
  // Level 3 asks for 128 security bits and level 2 for 112. RSA 2048 has 112, so it passes our
  // level and fails only the policy's; RSA 1024 has 80 and fails both, which is why its rows
  // expect no policy refusal.
  const TlsPolicyRefusal key{R::KeySize, "kľúče slabšie ako RSA 3072 bitov (úroveň 3)", "RSA 2048 bitov"};
  const Case cases[] = {
      {"TLS 1.3 policy, protocol_version alert", kTls13Policy, reason(SSL_R_TLSV1_ALERT_PROTOCOL_VERSION), version},
      {"TLS 1.3 policy, the server answered TLS 1.2", kTls13Policy, reason(SSL_R_UNSUPPORTED_PROTOCOL), version},
      {"our own minimum, protocol_version alert", kOurs, reason(SSL_R_TLSV1_ALERT_PROTOCOL_VERSION), std::nullopt},
      {"the strict configuration's own TLS 1.3", kStrictOwn, reason(SSL_R_TLSV1_ALERT_PROTOCOL_VERSION), std::nullopt},
      {"TLS 1.3 policy, handshake_failure", kTls13Policy, reason(SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE), std::nullopt},
      {"level 3, RSA 2048", kLevel3Policy, refused_key("RSA", 2048, 112), key},
      {"level 3, a key not seen",
       kLevel3Policy,
       {0, X509_V_ERR_EE_KEY_TOO_SMALL, "", 0, 0},
       TlsPolicyRefusal{R::KeySize, "kľúče slabšie ako RSA 3072 bitov (úroveň 3)", "slabší kľúč"}},
      {"level 3, RSA 1024 (ours refuses it too)", kLevel3Policy, refused_key("RSA", 1024, 80), std::nullopt},
      {"our own level, RSA 1024", kOurs, refused_key("RSA", 1024, 80), std::nullopt},
      {"level 3, DH key of the server", kLevel3Policy, reason(SSL_R_DH_KEY_TOO_SMALL),
       TlsPolicyRefusal{R::KeySize, "kľúče slabšie ako RSA 3072 bitov (úroveň 3)", "slabší kľúč"}},
      {"level 3, weak signature digest",
       kLevel3Policy,
       {SSL_R_CERTIFICATE_VERIFY_FAILED, X509_V_ERR_CA_MD_TOO_WEAK, "", 0, 0},
       TlsPolicyRefusal{R::Signature, "podpisy certifikátov slabšie ako úroveň 3", "slabší podpis"}},
      {"level 3, an expired certificate",
       kLevel3Policy,
       {SSL_R_CERTIFICATE_VERIFY_FAILED, X509_V_ERR_CERT_HAS_EXPIRED, "RSA", 2048, 112},
       std::nullopt},
  };
  // Comparing the whole optional checks the rule and both texts at once, and an empty one means
  // the ordinary classification stands.
  for (const Case& c : cases) EXPECT_EQ(tls_policy_refusal(c.limits, c.seen), c.refusal) << c.what;
}

TEST(TlsPolicyDecision, WhatTheFailureTextShows) {
  struct Case {
    const char* text;
    TlsHandshakeSeen seen;
  };
  // Text alone yields the reason and the verify result but no key details, so type, bits and
  // strength stay empty; a message unrelated to TLS yields the default value.
  const Case cases[] = {
      {"error:0A00042E:SSL routines::tlsv1 alert protocol version", reason(SSL_R_TLSV1_ALERT_PROTOCOL_VERSION)},
      {"error:0A000086:SSL routines::certificate verify failed (EE certificate key too weak)",
       {SSL_R_CERTIFICATE_VERIFY_FAILED, X509_V_ERR_EE_KEY_TOO_SMALL, "", 0, 0}},
      // libcurl's words for a refused certificate carry no packed code.
      {"SSL certificate problem: EE certificate key too weak", {0, X509_V_ERR_EE_KEY_TOO_SMALL, "", 0, 0}},
      {"Connection reset by peer (os error 104)", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(tls_handshake_seen_in(c.text), c.seen) << c.text;
}

TEST(TlsPolicyDecision, SentenceAndSettings) {
  CoreError e = tls_policy_error(CoreErrorKind::Imap, {TlsPolicyRule::Version, "TLS 1.2", "najviac TLS 1.2"},
                                 "error:0A00042E:SSL routines::tlsv1 alert protocol version");
  // The original failure text is kept in quotes at the end, so the technical cause survives in the
  // message.
  EXPECT_EQ(core_error_display(e),
            "IMAP: politika zabezpečenia tohto počítača odmieta TLS 1.2, server ponúka najviac TLS 1.2 — požiadaj "
            "správcu servera o silnejšie zabezpečenie alebo správcu tohto počítača o výnimku "
            "(„error:0A00042E:SSL routines::tlsv1 alert protocol version“)");
  EXPECT_EQ(e.id, ErrorId::TlsPolicyRefused);
  EXPECT_EQ(tls_policy_setting(kTls13Policy), "najmenej TLS 1.3");
  EXPECT_EQ(tls_policy_setting(kLevel3Policy), "úroveň zabezpečenia 3");
  // Only limits raised above our own are named, joined by a comma when both are, and the result is
  // empty when neither is.
  EXPECT_EQ(tls_policy_setting({TLS1_2_VERSION, TLS1_3_VERSION, 2, 3}), "najmenej TLS 1.3, úroveň zabezpečenia 3");
  EXPECT_EQ(tls_policy_setting(kOurs), "");
}

// What the machine's policy set on a context (here set by hand, as system_default would)
// stays: our configurations raise a minimum or a level, never lower one. libcurl's
// contexts are configured exactly this way.
TEST(TlsPolicyDecision, ConfigurationsOnlyRaiseThePolicysLimits) {
  // Each kind is applied to a context stricter than ours and to one laxer, since a single starting
  // point could not tell raising a limit from simply overwriting it.
  for (TlsConfigKind kind : {TlsConfigKind::Shared, TlsConfigKind::Imap, TlsConfigKind::ProcessDefault,
                             TlsConfigKind::System, TlsConfigKind::StrictPq}) {
    auto config = build_tls_config(kind);
    ASSERT_TRUE(config);
    SSL_CTX* strict = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(strict, TLS1_3_VERSION);
    // Level 3 is above kOwnSecurityLevel, so a configuration that set its own level
    // unconditionally would be caught here.
    SSL_CTX_set_security_level(strict, 3);
    ASSERT_TRUE(apply_tls_config(strict, *config));
    EXPECT_EQ(SSL_CTX_get_min_proto_version(strict), TLS1_3_VERSION) << static_cast<int>(kind);
    EXPECT_EQ(SSL_CTX_get_security_level(strict), 3);
    SSL_CTX_free(strict);

    SSL_CTX* lax = SSL_CTX_new(TLS_client_method());
    // Sets the minimum explicitly, so the starting point does not depend on the library's defaults
    // or on the machine running the test.
    SSL_CTX_set_min_proto_version(lax, TLS1_VERSION);
    SSL_CTX_set_security_level(lax, 0);
    ASSERT_TRUE(apply_tls_config(lax, *config));
    // The strict kind brings its own TLS 1.3 minimum, while the other four raise the context just
    // to TLS 1.2.
    EXPECT_EQ(SSL_CTX_get_min_proto_version(lax), kind == TlsConfigKind::StrictPq ? TLS1_3_VERSION : TLS1_2_VERSION);
    EXPECT_EQ(SSL_CTX_get_security_level(lax), kOwnSecurityLevel);
    SSL_CTX_free(lax);
  }
}

}  // namespace
}  // namespace tarvion
