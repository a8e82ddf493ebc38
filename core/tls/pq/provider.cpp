/*
 * Offers X25519MLKEM768 to OpenSSL as key-management and KEM callbacks, and loads them as a
 * built-in provider. A client generates a HybridKey and sends its public bytes; the server copies
 * those bytes into an empty HybridKey through km_set_params and encapsulates to it; the client
 * then decapsulates the answer with the private halves it kept. The has_public and has_private
 * flags of HybridKey decide which KEM operation may start, and KemCtx carries the chosen key from
 * the init call to the operation. OpenSSL reaches the callbacks through the dispatch tables, which
 * load_pq_provider registers once per process.
 */
#include "tls/pq/provider.hpp"

#include <openssl/core_dispatch.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <openssl/tls1.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "tls/pq/mlkem768.hpp"

namespace tarvion::pq {

namespace {

constexpr const char* kProviderName = "tarvion-pq";
constexpr size_t kX25519Bytes = 32;
// The sums are 1184 + 32 = 1216 bytes for the client share, 1088 + 32 = 1120 for the server share
// and 32 + 32 = 64 for the secret. Incoming shares must match exactly; output buffers may be
// larger.
constexpr size_t kClientShareBytes = kMlkemEkBytes + kX25519Bytes;
constexpr size_t kServerShareBytes = kMlkemCtBytes + kX25519Bytes;
constexpr size_t kSecretBytes = kMlkemSsBytes + kX25519Bytes;
constexpr int kSecurityBits = 192;

// ---- X25519 through OpenSSL's default provider ----

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
// Property query that pins each X25519 fetch to the default provider, so load_once has to load
// that provider as well as ours.
constexpr const char* kDefaultOnly = "provider=default";

// A new X25519 key, kept as OpenSSL's object: importing a raw private key again would
// recompute its public point, one scalar multiplication more per use.
Pkey x25519_generate(uint8_t pub[32]) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "X25519", kDefaultOnly));
  // Must start null: EVP_PKEY_keygen allocates a new key only when the pointer it is given is
  // null.
  EVP_PKEY* raw = nullptr;
  // OpenSSL's EVP calls can return negative values as well as 0 for failure, hence the comparison
  // with 0 instead of a plain truth test.
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_keygen(ctx.get(), &raw) <= 0) return nullptr;
  Pkey key(raw);
  size_t len = kX25519Bytes;
  if (EVP_PKEY_get_raw_public_key(key.get(), pub, &len) != 1 || len != kX25519Bytes) return nullptr;
  return key;
}

// Fails on an all-zero result (a low-order peer point), as OpenSSL's X25519 does.
bool x25519_shared(EVP_PKEY* mine, const uint8_t peer[32], uint8_t out[32]) {
  Pkey theirs(EVP_PKEY_new_raw_public_key_ex(nullptr, "X25519", kDefaultOnly, peer, kX25519Bytes));
  if (!theirs) return false;
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, mine, kDefaultOnly));
  size_t len = kX25519Bytes;
  // The peer can be set only after derive_init, and the derivation needs both. The length check
  // makes sure all 32 bytes of out were written before the caller joins them to the ML-KEM secret.
  return ctx && EVP_PKEY_derive_init(ctx.get()) > 0 && EVP_PKEY_derive_set_peer(ctx.get(), theirs.get()) > 0 &&
         EVP_PKEY_derive(ctx.get(), out, &len) > 0 && len == kX25519Bytes;
}

// ---- key management ----

struct HybridKey {
  // Three states occur: neither flag (a new or parameters-only key), public only (a peer's share
  // from km_set_params), and both (a key from km_gen). The flags are set only after the bytes they
  // vouch for are in place.
  bool has_public = false;
  bool has_private = false;
  std::array<uint8_t, kClientShareBytes> pub{};  // ek || X25519 public
  // Kept expanded: the client decapsulates once, and the expansion's matrix and hash
  // check would otherwise be done again there for a key made a moment before.
  MlkemDecapsKey mlkem;  // cleanses itself
  // Null unless km_gen made the key. kem_decaps uses it without a test and relies on
  // kem_decaps_init having required has_private.
  Pkey x_key;            // our X25519 key pair; OpenSSL cleanses it when freed
};

struct GenCtx {
  int selection = 0;
};

void* km_new(void*) { return new (std::nothrow) HybridKey; }
void km_free(void* key) { delete static_cast<HybridKey*>(key); }

int km_has(const void* keydata, int selection) {
  auto* key = static_cast<const HybridKey*>(keydata);
  if (!key) return 0;
  // Each requested part is tested on its own, so asking for a key pair needs both flags, while a
  // selection with neither bit, such as parameters alone, succeeds even for an empty key.
  if ((selection & OSSL_KEYMGMT_SELECT_PUBLIC_KEY) && !key->has_public) return 0;
  if ((selection & OSSL_KEYMGMT_SELECT_PRIVATE_KEY) && !key->has_private) return 0;
  return 1;
}

int km_gen_set_params(void*, const OSSL_PARAM[]) { return 1; }  // the group name says nothing new

void* km_gen_init(void*, int selection, const OSSL_PARAM params[]) {
  auto* g = new (std::nothrow) GenCtx{selection};
  if (g && !km_gen_set_params(g, params)) {
    delete g;
    return nullptr;
  }
  return g;
}

const OSSL_PARAM* km_gen_settable_params(void*, void*) {
  static const OSSL_PARAM params[] = {OSSL_PARAM_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, nullptr, 0), OSSL_PARAM_END};
  return params;
}

// The key stays in a unique_ptr until it is complete, so a failure in either half frees it and
// OpenSSL gets null instead of half a key pair.
void* km_gen(void* genctx, OSSL_CALLBACK*, void*) {
  auto* g = static_cast<GenCtx*>(genctx);
  auto key = std::make_unique<HybridKey>();
  // Parameter generation (the server's empty key before the client share is set)
  // makes a key without material.
  if ((g->selection & OSSL_KEYMGMT_SELECT_KEYPAIR) == 0) return key.release();
  MlkemEk ek;
  if (!mlkem768_keygen(ek, key->mlkem)) return nullptr;
  std::memcpy(key->pub.data(), ek.data(), ek.size());
  // The X25519 public key is written straight behind the 1184 bytes of ek, which completes pub
  // without another copy.
  key->x_key = x25519_generate(key->pub.data() + kMlkemEkBytes);
  if (!key->x_key) return nullptr;
  key->has_public = key->has_private = true;
  return key.release();
}

void km_gen_cleanup(void* genctx) { delete static_cast<GenCtx*>(genctx); }

int km_get_params(void* keydata, OSSL_PARAM params[]) {
  auto* key = static_cast<HybridKey*>(keydata);
  OSSL_PARAM* p;
  // OSSL_PARAM_locate gives null for a parameter the caller did not ask for, so only requested
  // values are filled in. The bit count is that of the client share: 8 * 1216 = 9728.
  if ((p = OSSL_PARAM_locate(params, OSSL_PKEY_PARAM_BITS)) && !OSSL_PARAM_set_int(p, 8 * int(kClientShareBytes)))
    return 0;
  if ((p = OSSL_PARAM_locate(params, OSSL_PKEY_PARAM_SECURITY_BITS)) && !OSSL_PARAM_set_int(p, kSecurityBits)) return 0;
  // The maximum size is the largest output of an operation with this key, which is the 1120-byte
  // server share and not the key's own 1216 bytes.
  if ((p = OSSL_PARAM_locate(params, OSSL_PKEY_PARAM_MAX_SIZE)) && !OSSL_PARAM_set_int(p, int(kServerShareBytes)))
    return 0;
  if ((p = OSSL_PARAM_locate(params, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY))) {
    if (!key->has_public || !OSSL_PARAM_set_octet_string(p, key->pub.data(), key->pub.size())) return 0;
  }
  return 1;
}

const OSSL_PARAM* km_gettable_params(void*) {
  static const OSSL_PARAM params[] = {OSSL_PARAM_int(OSSL_PKEY_PARAM_BITS, nullptr),
                                      OSSL_PARAM_int(OSSL_PKEY_PARAM_SECURITY_BITS, nullptr),
                                      OSSL_PARAM_int(OSSL_PKEY_PARAM_MAX_SIZE, nullptr),
                                      OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, nullptr, 0),
                                      OSSL_PARAM_END};
  return params;
}

// The server side receives the client's share here.
int km_set_params(void* keydata, const OSSL_PARAM params[]) {
  auto* key = static_cast<HybridKey*>(keydata);
  const OSSL_PARAM* p = OSSL_PARAM_locate_const(params, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY);
  if (!p) return 1;
  // The exact length is required before the copy, since pub has a fixed size. Only type and length
  // are examined here; the ML-KEM part is first interpreted during encapsulation.
  if (p->data_type != OSSL_PARAM_OCTET_STRING || p->data_size != kClientShareBytes) return 0;
  std::memcpy(key->pub.data(), p->data, kClientShareBytes);
  key->has_public = true;
  // The new public bytes do not belong to any private key held before, so the key becomes
  // public-only and kem_decaps_init will refuse it.
  key->has_private = false;
  key->x_key.reset();
  return 1;
}

const OSSL_PARAM* km_settable_params(void*) {
  static const OSSL_PARAM params[] = {OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, nullptr, 0),
                                      OSSL_PARAM_END};
  return params;
}

using Fn = void (*)(void);
// Erases a callback's signature to fit OSSL_DISPATCH. OpenSSL casts the pointer back to the type
// that goes with the function id, and the compiler cannot check the match, so each callback's
// parameters must follow core_dispatch.h exactly.
template <class F>
Fn fn(F f) {
  return reinterpret_cast<Fn>(f);
}

const OSSL_DISPATCH kKeymgmtFns[] = {
    {OSSL_FUNC_KEYMGMT_NEW, fn(km_new)},
    {OSSL_FUNC_KEYMGMT_FREE, fn(km_free)},
    {OSSL_FUNC_KEYMGMT_HAS, fn(km_has)},
    {OSSL_FUNC_KEYMGMT_GEN_INIT, fn(km_gen_init)},
    {OSSL_FUNC_KEYMGMT_GEN_SET_PARAMS, fn(km_gen_set_params)},
    {OSSL_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, fn(km_gen_settable_params)},
    {OSSL_FUNC_KEYMGMT_GEN, fn(km_gen)},
    {OSSL_FUNC_KEYMGMT_GEN_CLEANUP, fn(km_gen_cleanup)},
    {OSSL_FUNC_KEYMGMT_GET_PARAMS, fn(km_get_params)},
    {OSSL_FUNC_KEYMGMT_GETTABLE_PARAMS, fn(km_gettable_params)},
    {OSSL_FUNC_KEYMGMT_SET_PARAMS, fn(km_set_params)},
    {OSSL_FUNC_KEYMGMT_SETTABLE_PARAMS, fn(km_settable_params)},
    {0, nullptr},
};

// ---- key encapsulation ----

struct KemCtx {
  // Borrowed, not owned: kem_free deletes only the context, and the key must outlive the operation
  // started on it.
  HybridKey* key = nullptr;
};

void* kem_new(void*) { return new (std::nothrow) KemCtx; }
void kem_free(void* ctx) { delete static_cast<KemCtx*>(ctx); }

int kem_encaps_init(void* ctx, void* key, const OSSL_PARAM[]) {
  auto* k = static_cast<HybridKey*>(key);
  if (!k || !k->has_public) return 0;
  static_cast<KemCtx*>(ctx)->key = k;
  return 1;
}

int kem_decaps_init(void* ctx, void* key, const OSSL_PARAM[]) {
  auto* k = static_cast<HybridKey*>(key);
  if (!k || !k->has_private) return 0;
  static_cast<KemCtx*>(ctx)->key = k;
  return 1;
}

// Server: from the client's share, the server share and the joint secret.
int kem_encaps(void* vctx, unsigned char* out, size_t* outlen, unsigned char* secret, size_t* secretlen) {
  auto* ctx = static_cast<KemCtx*>(vctx);
  // A null output buffer is a size query: the caller learns 1120 and 64, allocates, and calls
  // again. No key material is touched.
  if (!out) {
    if (outlen) *outlen = kServerShareBytes;
    if (secretlen) *secretlen = kSecretBytes;
    return 1;
  }
  if (!secret || !outlen || !secretlen || *outlen < kServerShareBytes || *secretlen < kSecretBytes) return 0;
  MlkemSs ss;
  MlkemCt ct;
  if (!mlkem768_encaps(std::span<const uint8_t>(ctx->key->pub.data(), kMlkemEkBytes), ss, ct)) return 0;
  uint8_t eph_pub[kX25519Bytes], x_ss[kX25519Bytes];
  Pkey eph = x25519_generate(eph_pub);
  // A fresh X25519 key is made for each encapsulation. Its private half is freed with eph on
  // return, and only eph_pub leaves the function.
  bool ok = eph && x25519_shared(eph.get(), ctx->key->pub.data() + kMlkemEkBytes, x_ss);
  // The outputs and their lengths are written only once both halves have succeeded, so a failed
  // exchange leaves the caller's buffers as they were.
  if (ok) {
    std::memcpy(out, ct.data(), kMlkemCtBytes);
    std::memcpy(out + kMlkemCtBytes, eph_pub, kX25519Bytes);
    std::memcpy(secret, ss.data(), kMlkemSsBytes);
    std::memcpy(secret + kMlkemSsBytes, x_ss, kX25519Bytes);
    *outlen = kServerShareBytes;
    *secretlen = kSecretBytes;
  }
  // Runs whether or not the X25519 step succeeded, which is why its outcome is kept in ok instead
  // of being returned at once.
  OPENSSL_cleanse(ss.data(), ss.size());
  OPENSSL_cleanse(x_ss, sizeof x_ss);
  return ok ? 1 : 0;
}

// Client: from the server's share, the joint secret.
int kem_decaps(void* vctx, unsigned char* out, size_t* outlen, const unsigned char* in, size_t inlen) {
  auto* ctx = static_cast<KemCtx*>(vctx);
  if (!out) {
    if (outlen) *outlen = kSecretBytes;
    return 1;
  }
  if (!outlen || *outlen < kSecretBytes || !in || inlen != kServerShareBytes) return 0;
  MlkemSs ss;
  uint8_t x_ss[kX25519Bytes];
  // This step reports no failure: an altered ciphertext yields a different secret, and the
  // mismatch shows later in the handshake. Only the X25519 half can make the function fail from
  // here on.
  mlkem768_decaps(ctx->key->mlkem, std::span<const uint8_t, kMlkemCtBytes>(in, kMlkemCtBytes), ss);
  bool ok = x25519_shared(ctx->key->x_key.get(), in + kMlkemCtBytes, x_ss);
  if (ok) {
    std::memcpy(out, ss.data(), kMlkemSsBytes);
    std::memcpy(out + kMlkemSsBytes, x_ss, kX25519Bytes);
    *outlen = kSecretBytes;
  }
  OPENSSL_cleanse(ss.data(), ss.size());
  OPENSSL_cleanse(x_ss, sizeof x_ss);
  return ok ? 1 : 0;
}

const OSSL_DISPATCH kKemFns[] = {
    {OSSL_FUNC_KEM_NEWCTX, fn(kem_new)},
    {OSSL_FUNC_KEM_FREECTX, fn(kem_free)},
    {OSSL_FUNC_KEM_ENCAPSULATE_INIT, fn(kem_encaps_init)},
    {OSSL_FUNC_KEM_ENCAPSULATE, fn(kem_encaps)},
    {OSSL_FUNC_KEM_DECAPSULATE_INIT, fn(kem_decaps_init)},
    {OSSL_FUNC_KEM_DECAPSULATE, fn(kem_decaps)},
    {0, nullptr},
};

// ---- the provider itself ----

const OSSL_ALGORITHM kKeymgmtAlgs[] = {
    {kHybridGroupName, "provider=tarvion-pq", kKeymgmtFns, "X25519 with ML-KEM-768"},
    {nullptr, nullptr, nullptr, nullptr},
};
const OSSL_ALGORITHM kKemAlgs[] = {
    {kHybridGroupName, "provider=tarvion-pq", kKemFns, "X25519 with ML-KEM-768"},
    {nullptr, nullptr, nullptr, nullptr},
};

// The tables are constant and live as long as the process, so no_cache is 0 and OpenSSL may
// remember the answer.
const OSSL_ALGORITHM* query_operation(void*, int operation_id, int* no_cache) {
  *no_cache = 0;
  switch (operation_id) {
    case OSSL_OP_KEYMGMT:
      return kKeymgmtAlgs;
    case OSSL_OP_KEM:
      return kKemAlgs;
    default:
      return nullptr;
  }
}

int get_capabilities(void*, const char* capability, OSSL_CALLBACK* cb, void* arg) {
  // An unknown capability is not an error: returning 1 without calling cb means there is nothing
  // to report.
  if (std::strcmp(capability, "TLS-GROUP") != 0) return 1;
  // These values are not const because OSSL_PARAM holds plain void pointers to them.
  static unsigned int group_id = kHybridGroupId;
  static unsigned int secbits = kSecurityBits;
  // Tells libssl to run the group by encapsulation and decapsulation instead of a two-sided key
  // derivation.
  static unsigned int is_kem = 1;
  static int min_tls = TLS1_3_VERSION;
  // For these bounds 0 means no upper limit and -1 means the protocol is not supported, so the
  // group is offered from TLS 1.3 upwards and not for DTLS.
  static int max_tls = 0;
  static int no_dtls = -1;
  // Must equal kHybridGroupName, since libssl fetches the key management and KEM by the algorithm
  // name given here.
  static char name[] = "X25519MLKEM768";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_utf8_string(OSSL_CAPABILITY_TLS_GROUP_NAME, name, sizeof name - 1),
      OSSL_PARAM_utf8_string(OSSL_CAPABILITY_TLS_GROUP_NAME_INTERNAL, name, sizeof name - 1),
      OSSL_PARAM_utf8_string(OSSL_CAPABILITY_TLS_GROUP_ALG, name, sizeof name - 1),
      OSSL_PARAM_uint(OSSL_CAPABILITY_TLS_GROUP_ID, &group_id),
      OSSL_PARAM_uint(OSSL_CAPABILITY_TLS_GROUP_SECURITY_BITS, &secbits),
      OSSL_PARAM_int(OSSL_CAPABILITY_TLS_GROUP_MIN_TLS, &min_tls),
      OSSL_PARAM_int(OSSL_CAPABILITY_TLS_GROUP_MAX_TLS, &max_tls),
      OSSL_PARAM_int(OSSL_CAPABILITY_TLS_GROUP_MIN_DTLS, &no_dtls),
      OSSL_PARAM_int(OSSL_CAPABILITY_TLS_GROUP_MAX_DTLS, &no_dtls),
      OSSL_PARAM_uint(OSSL_CAPABILITY_TLS_GROUP_IS_KEM, &is_kem),
      OSSL_PARAM_END,
  };
  return cb(params, arg);
}

void teardown(void*) {}

const OSSL_DISPATCH kProviderFns[] = {
    {OSSL_FUNC_PROVIDER_QUERY_OPERATION, fn(query_operation)},
    {OSSL_FUNC_PROVIDER_GET_CAPABILITIES, fn(get_capabilities)},
    {OSSL_FUNC_PROVIDER_TEARDOWN, fn(teardown)},
    {0, nullptr},
};

// The core handle serves as provider context merely to have one; the callbacks ignore it, so
// teardown has nothing to release.
int provider_init(const OSSL_CORE_HANDLE* handle, const OSSL_DISPATCH*, const OSSL_DISPATCH** out, void** provctx) {
  *out = kProviderFns;
  *provctx = const_cast<OSSL_CORE_HANDLE*>(handle);
  return 1;
}

// Reports the oldest queued error, usually the nearest to the cause, and clears the rest so that
// they are not blamed on a later OpenSSL call.
std::string openssl_error_text(const char* what) {
  unsigned long e = ERR_get_error();
  std::string text = what;
  if (e != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  ERR_clear_error();
  return text;
}

// The providers stay loaded for the life of the process; their handles are kept so that
// this is a hold, not a leak.
struct LoadedProviders {
  OSSL_PROVIDER* fallback = nullptr;
  OSSL_PROVIDER* pq = nullptr;
};

Status load_once(LoadedProviders& held) {
  // Registration only makes the name known; the load below needs it and is what runs
  // provider_init.
  if (OSSL_PROVIDER_add_builtin(nullptr, kProviderName, provider_init) != 1)
    return fail(CoreErrorKind::Tls, openssl_error_text("cannot register the post-quantum provider"));
  // Loading any provider explicitly turns off the automatic default one, so both go in.
  held.fallback = OSSL_PROVIDER_load(nullptr, "default");
  if (!held.fallback)
    return fail(CoreErrorKind::Tls, openssl_error_text("cannot load the default provider"));
  held.pq = OSSL_PROVIDER_load(nullptr, kProviderName);
  if (!held.pq)
    return fail(CoreErrorKind::Tls, openssl_error_text("cannot load the post-quantum provider"));
  // Fetching both algorithms proves at startup that the dispatch tables are accepted, instead of
  // leaving a handshake to find out. The fetched objects are only a probe and are freed at once.
  EVP_KEM* kem = EVP_KEM_fetch(nullptr, kHybridGroupName, nullptr);
  EVP_KEYMGMT* km = EVP_KEYMGMT_fetch(nullptr, kHybridGroupName, nullptr);
  bool ok = kem && km;
  EVP_KEM_free(kem);
  EVP_KEYMGMT_free(km);
  if (!ok) return fail(CoreErrorKind::Tls, openssl_error_text("the post-quantum provider offers no X25519MLKEM768"));
  return {};
}

}  // namespace

Status load_pq_provider() {
  static std::once_flag once;
  static Status result;
  static LoadedProviders held;
  // Concurrent first callers wait here until load_once has finished, so each reads a complete
  // result. A failure is kept too and is not retried.
  std::call_once(once, [] { result = load_once(held); });
  return result;
}

}  // namespace tarvion::pq
