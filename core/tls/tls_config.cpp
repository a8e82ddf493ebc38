#include "tls/tls_config.hpp"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <csignal>
#include <mutex>

#include "tls/pq/provider.hpp"
#include "tls/tls_policy.hpp"
#include "tls/tls_roots.hpp"
#include "tls/tls_trust_inputs.hpp"

namespace tarvion {

// Outside the anonymous namespace: TlsConfig::Inner, which has linkage, holds one.
struct TlsRecipe {
  int min_version;
  int max_version;  // 0: no maximum
  std::vector<std::string> groups;
  TlsTrust trust;
  const char* failure;  // the text when the TLS library refuses the lists
};

namespace {

// The nine suites in order of preference: three for TLS 1.3, six for TLS 1.2.
constexpr const char* kTls13Suites = "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* kTls12Suites =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-CHACHA20-POLY1305:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305";
// Signature schemes accepted from servers. ML-DSA-44/65/87 belong after these but
// OpenSSL 3.0 can neither name nor verify them, so they are not offered.
constexpr const char* kSigalgs =
    "ecdsa_secp384r1_sha384:ecdsa_secp256r1_sha256:ecdsa_secp521r1_sha512:ed25519:"
    "rsa_pss_rsae_sha512:rsa_pss_rsae_sha384:rsa_pss_rsae_sha256:"
    "rsa_pkcs1_sha512:rsa_pkcs1_sha384:rsa_pkcs1_sha256";

TlsRecipe recipe(TlsConfigKind kind) {
  std::vector<std::string> all = {pq::kHybridGroupName, "X25519", "secp256r1", "secp384r1"};
  std::vector<std::string> pq_only = {pq::kHybridGroupName};
  switch (kind) {
    case TlsConfigKind::Shared:
      return {TLS1_2_VERSION, TLS1_3_VERSION, all, TlsTrust::BuiltinRoots, "TLS 1.2/1.3"};
    case TlsConfigKind::StrictPq:
      return {TLS1_3_VERSION, TLS1_3_VERSION, pq_only, TlsTrust::BuiltinRoots, "TLS 1.3 s ML-KEM"};
    case TlsConfigKind::Imap:
      return {TLS1_2_VERSION, TLS1_3_VERSION, all, TlsTrust::SystemStore, "TLS 1.2/1.3"};
    case TlsConfigKind::ProcessDefault:
      return {TLS1_2_VERSION, TLS1_3_VERSION, pq_only, TlsTrust::SystemStore, "TLS 1.2/1.3"};
    case TlsConfigKind::System:
      return {TLS1_2_VERSION, 0, {}, TlsTrust::SystemStore, "TLS 1.2"};
  }
  return {TLS1_2_VERSION, 0, {}, TlsTrust::SystemStore, "TLS 1.2"};
}

std::string join_groups(const std::vector<std::string>& groups) {
  std::string out;
  for (const auto& g : groups) {
    if (!out.empty()) out += ':';
    out += g;
  }
  return out;
}

Result<X509_STORE*> new_system_store() {
  X509_STORE* store = X509_STORE_new();
  // Debian's ca-certificates through OpenSSL's default paths; SSL_CERT_FILE and
  // SSL_CERT_DIR are honoured there as everywhere in OpenSSL.
  if (!store || X509_STORE_set_default_paths(store) != 1) {
    X509_STORE_free(store);
    ERR_clear_error();
    return fail(CoreErrorKind::Tls, "cannot open the system trust store");
  }
  ERR_clear_error();
  return store;
}

}  // namespace

struct TlsConfig::Inner {
  TlsConfigKind kind;
  TlsRecipe recipe;
  TlsLimits limits;  // of ctx, once the policy and ours are both applied
  SSL_CTX* ctx = nullptr;
  X509_STORE* store = nullptr;
  ~Inner() {
    SSL_CTX_free(ctx);
    X509_STORE_free(store);
  }
};

namespace {

// The same trust as the configuration's store, in a new store the caller owns.
Result<X509_STORE*> own_copy(const TlsConfig::Inner& in) {
  if (in.recipe.trust == TlsTrust::SystemStore) return new_system_store();
  X509_STORE* copy = X509_STORE_new();
  STACK_OF(X509)* certs = X509_STORE_get1_all_certs(in.store);
  if (!copy || !certs) {
    X509_STORE_free(copy);
    sk_X509_pop_free(certs, X509_free);
    return fail(CoreErrorKind::Tls, "cannot copy the built-in root set");
  }
  for (int i = 0; i < sk_X509_num(certs); ++i) X509_STORE_add_cert(copy, sk_X509_value(certs, i));
  sk_X509_pop_free(certs, X509_free);
  ERR_clear_error();
  return copy;
}

}  // namespace

TlsConfigKind TlsConfig::kind() const { return inner_->kind; }
TlsTrust TlsConfig::trust() const { return inner_->recipe.trust; }
const std::vector<std::string>& TlsConfig::groups() const { return inner_->recipe.groups; }
std::string_view TlsConfig::engine() const { return inner_->kind == TlsConfigKind::System ? "system" : "tarvion"; }
SSL_CTX* TlsConfig::ssl_ctx() const { return inner_->ctx; }
const TlsLimits& TlsConfig::limits() const { return inner_->limits; }

Status install_default_tls_provider() {
  // OpenSSL writes to its sockets with write(2): a peer that has gone away would kill
  // the process with SIGPIPE instead of failing the write. Once, before any context.
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
  return pq::load_pq_provider();
}

Status apply_tls_config(SSL_CTX* ctx, const TlsConfig& config) {
  if (!config) return fail(CoreErrorKind::Tls, "no TLS configuration");
  const TlsConfig::Inner& in = *config.inner_;
  const TlsRecipe& r = in.recipe;
  auto refused = [&] {
    ERR_clear_error();
    return fail(CoreErrorKind::Tls, r.failure);
  };
  // The machine's policy came with the context (SSL_CTX_new applies system_default):
  // ours only ever raises its minimum and its security level. The maximum is ours where
  // we have one; "system" keeps whatever the library and the policy say.
  raise_tls_limits(ctx, r.min_version);
  if (r.max_version != 0 && SSL_CTX_set_max_proto_version(ctx, r.max_version) != 1) return refused();
  if (in.kind != TlsConfigKind::System) {
    if (SSL_CTX_set_ciphersuites(ctx, kTls13Suites) != 1 || SSL_CTX_set_cipher_list(ctx, kTls12Suites) != 1 ||
        SSL_CTX_set1_groups_list(ctx, join_groups(r.groups).c_str()) != 1 ||
        SSL_CTX_set1_sigalgs_list(ctx, kSigalgs) != 1)
      return refused();
  }
  if (ctx == in.ctx) {
    SSL_CTX_set1_cert_store(ctx, in.store);
  } else {
    // A context made elsewhere gets a store of its own: libcurl, for one, adds its CA
    // settings to whatever store the context holds, which must never be ours.
    auto store = own_copy(in);
    if (!store) return fail(store.error());
    SSL_CTX_set_cert_store(ctx, *store);
  }
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  return {};
}

Result<TlsConfig> build_tls_config(TlsConfigKind kind) {
  if (auto loaded = install_default_tls_provider(); !loaded) return fail(loaded.error());
  auto inner = std::make_shared<TlsConfig::Inner>();
  inner->kind = kind;
  inner->recipe = recipe(kind);
  auto store = inner->recipe.trust == TlsTrust::BuiltinRoots ? tls_roots::new_builtin_store() : new_system_store();
  if (!store) return fail(store.error());
  inner->store = *store;
  inner->ctx = SSL_CTX_new(TLS_client_method());
  if (!inner->ctx) {
    ERR_clear_error();
    return fail(CoreErrorKind::Tls, "cannot create a TLS context");
  }
  TlsConfig config;
  config.inner_ = inner;
  if (auto applied = apply_tls_config(inner->ctx, config); !applied) return fail(applied.error());
  inner->limits = raise_tls_limits(inner->ctx, inner->recipe.min_version);  // reads them back
  return config;
}

namespace {

// Reading the system trust store costs tens of milliseconds, once per connection when
// every connection built its own configuration. A configuration is immutable, so one
// per kind serves the whole process until what its trust was read from changes.
Result<TlsConfig> cached_tls_config(TlsConfigKind kind) {
  struct Entry {
    std::string inputs;
    TlsConfig config;
  };
  static std::mutex mutex;
  static Entry entries[5];
  std::string inputs = trust_inputs_fingerprint(recipe(kind).trust);
  std::lock_guard lock(mutex);
  Entry& e = entries[static_cast<int>(kind)];
  if (e.config && e.inputs == inputs) return e.config;
  auto built = build_tls_config(kind);
  if (!built) return built;  // a failure is not kept: the next call tries again
  e = {std::move(inputs), *built};
  return built;
}

}  // namespace

Result<TlsConfig> shared_tls_client_config() { return cached_tls_config(TlsConfigKind::Shared); }
Result<TlsConfig> strict_pq_client_config() { return cached_tls_config(TlsConfigKind::StrictPq); }
Result<TlsConfig> imap_tls_client_config() { return cached_tls_config(TlsConfigKind::Imap); }
Result<TlsConfig> default_tls_client_config() { return cached_tls_config(TlsConfigKind::ProcessDefault); }
Result<TlsConfig> system_tls_client_config() { return cached_tls_config(TlsConfigKind::System); }

std::string tls_version_name(const SSL* ssl) {
  switch (SSL_version(ssl)) {
    case TLS1_3_VERSION:
      return "TLSv1_3";
    case TLS1_2_VERSION:
      return "TLSv1_2";
    default:
      return "";
  }
}

unsigned tls_group_id(const SSL* ssl) {
  int nid = SSL_get_negotiated_group(const_cast<SSL*>(ssl));
  if (nid == NID_undef) return 0;
  if (nid & TLSEXT_nid_unknown) return static_cast<unsigned>(nid) & 0xFFFF;
  switch (nid) {
    case NID_X25519:
      return 29;
    case NID_X9_62_prime256v1:
      return 23;
    case NID_secp384r1:
      return 24;
    case NID_secp521r1:
      return 25;
    case NID_X448:
      return 30;
    default:
      return 0;
  }
}

std::string tls_group_name(const SSL* ssl) {
  switch (tls_group_id(ssl)) {
    case pq::kHybridGroupId:
      return pq::kHybridGroupName;
    case 29:
      return "X25519";
    case 23:
      return "secp256r1";
    case 24:
      return "secp384r1";
    default:
      return "";
  }
}

bool is_ip_literal(std::string_view host) {
  std::string h(host);
  unsigned char buf[16];
  return inet_pton(AF_INET, h.c_str(), buf) == 1 || inet_pton(AF_INET6, h.c_str(), buf) == 1;
}

bool is_dns_name(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.size() > 253 || is_ip_literal(host)) return false;
  size_t start = 0;
  while (start <= host.size()) {
    size_t dot = host.find('.', start);
    std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (!ok) return false;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return true;
}

}  // namespace tarvion
