// Handshakes per second with X25519MLKEM768 against X25519 alone (client and server of
// our own in one thread over a memory BIO pair, so each figure is the CPU of both
// sides together), the two interleaved with their ratio printed, the cost of the
// ML-KEM-768 operations on their own, and of building a configuration.
#include <benchmark/benchmark.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "tls/pq/mlkem768.hpp"
#include "tls/testing/tls_roots.hpp"
#include "tls/tls_config.hpp"

namespace {

using namespace tarvion;

// A self-signed P-256 certificate for localhost, trusted through the test seam.
struct Identity {
  // Both pointers are left allocated for the life of the process: the one Identity is a
  // function-local static, and the server contexts made later keep using its key and certificate.
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  Identity() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, the version that may carry the
    // extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from 60 s before now to 3600 s after. The certificate is made once per process, so the
    // hour counts from the first call of identity(), not from each benchmark.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer and subject are the same name and the key below signs itself, so this one certificate
    // is both the server's leaf and the root that vouches for it.
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    // The alternative name is what the client's SSL_set1_host check for localhost matches; CA:TRUE
    // lets the certificate stand as its own issuer.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost"}, {NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      // X509_add_ext stores a copy, so the extension is freed here in each round; -1 appends it at
      // the end.
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // Signing comes after every field and extension is set, because the signature covers them all.
    X509_sign(cert, key, EVP_sha256());
    BIO* mem = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(mem, cert);
    char* data = nullptr;
    // The data belongs to the BIO and has no terminating zero, so it is copied by length before
    // BIO_free.
    long len = BIO_get_mem_data(mem, &data);
    if (!testing::add_builtin_roots_for_tests(std::string(data, static_cast<size_t>(len)))) std::abort();
    BIO_free(mem);
  }
};

const Identity& identity() {
  static Identity id;
  return id;
}

// The caller owns the context and frees it. A list of one group leaves the server no other key
// exchange to choose, and with zero tickets no session ticket is issued after the handshake, so
// that work stays out of the figure.
SSL_CTX* server_ctx(const char* groups) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(ctx, identity().cert);
  SSL_CTX_use_PrivateKey(ctx, identity().key);
  SSL_CTX_set1_groups_list(ctx, groups);
  SSL_CTX_set_num_tickets(ctx, 0);
  return ctx;
}

bool handshake(SSL_CTX* client_ctx, SSL_CTX* srv_ctx, const char* client_groups) {
  SSL* c = SSL_new(client_ctx);
  SSL* s = SSL_new(srv_ctx);
  // Set on the connection, not the context, so one client configuration serves both the hybrid and
  // the plain runs.
  SSL_set1_groups_list(c, client_groups);
  SSL_set_tlsext_host_name(c, "localhost");
  SSL_set1_host(c, "localhost");
  BIO *cb, *sb;
  BIO_new_bio_pair(&cb, 0, &sb, 0);
  // The same BIO serves for reading and writing, and the SSL object takes ownership of it, so
  // SSL_free below releases both halves of the pair.
  SSL_set_bio(c, cb, cb);
  SSL_set_bio(s, sb, sb);
  SSL_set_connect_state(c);
  SSL_set_accept_state(s);
  int rc = 0, rs = 0;
  // Each side runs until it needs the other's bytes. In TLS 1.3 the first pass sends the client's
  // hello and the server's answer, and the second lets the client finish (rc 1) and then the
  // server (rs 1). The cap of 10 ends a handshake that makes no progress.
  for (int i = 0; i < 10 && (rc != 1 || rs != 1); ++i) {
    if (rc != 1) rc = SSL_do_handshake(c);
    if (rs != 1) rs = SSL_do_handshake(s);
  }
  SSL_free(c);
  SSL_free(s);
  // OpenSSL's error queue belongs to the thread, so entries left by a failed attempt are dropped
  // before the next handshake.
  ERR_clear_error();
  return rc == 1 && rs == 1;
}

void run_handshakes(benchmark::State& state, const char* group) {
  // Called before the client configuration is fetched, so that the test root is already registered
  // when the trust inputs are looked at.
  identity();
  auto config = shared_tls_client_config();
  if (!config) {
    state.SkipWithError(config.error().text.c_str());
    return;
  }
  SSL_CTX* srv = server_ctx(group);
  for (auto _ : state)
    if (!handshake(config->ssl_ctx(), srv, group)) {
      state.SkipWithError("handshake failed");
      break;
    }
  state.SetItemsProcessed(state.iterations());
  // kIsRate divides the count by the measured time: 500 handshakes in 0.25 s show as 2000 per
  // second.
  state.counters["handshakes/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  SSL_CTX_free(srv);
}

void BM_Handshake_X25519MLKEM768(benchmark::State& state) { run_handshakes(state, "X25519MLKEM768"); }
void BM_Handshake_X25519(benchmark::State& state) { run_handshakes(state, "X25519"); }

// Processor time of this thread alone, in microseconds: 2 s and 500,000 ns give 2,000,500.
double thread_cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The hybrid handshake beside its floor, X25519 alone, one of each per iteration so that
// both see the same load; the thread's CPU time of each, and their ratio.
void BM_Handshake_HybridBesideX25519(benchmark::State& state) {
  identity();
  auto config = shared_tls_client_config();
  if (!config) {
    state.SkipWithError(config.error().text.c_str());
    return;
  }
  SSL_CTX* hybrid_srv = server_ctx("X25519MLKEM768");
  SSL_CTX* floor_srv = server_ctx("X25519");
  double hybrid_us = 0, floor_us = 0;
  for (auto _ : state) {
    double t0 = thread_cpu_us();
    bool ok = handshake(config->ssl_ctx(), hybrid_srv, "X25519MLKEM768");
    double t1 = thread_cpu_us();
    // The handshake stands left of &&, so it runs even when the hybrid one failed. The sums below
    // grow only when both succeeded.
    ok = handshake(config->ssl_ctx(), floor_srv, "X25519") && ok;
    double t2 = thread_cpu_us();
    if (!ok) {
      state.SkipWithError("handshake failed");
      break;
    }
    hybrid_us += t1 - t0;
    floor_us += t2 - t1;
  }
  auto n = static_cast<double>(state.iterations());
  state.counters["hybrid_us"] = hybrid_us / n;
  state.counters["x25519_us"] = floor_us / n;
  // Above 1 the hybrid costs more: 900 µs against 600 µs gives 1.5. A zero floor yields 0 instead
  // of a division by zero.
  state.counters["ratio"] = floor_us > 0 ? hybrid_us / floor_us : 0;
  SSL_CTX_free(hybrid_srv);
  SSL_CTX_free(floor_srv);
}

void BM_MlKem768_KeyGen(benchmark::State& state) {
  pq::MlkemEk ek;
  pq::MlkemDk dk;
  for (auto _ : state) {
    (void)pq::mlkem768_keygen(ek, dk);
    benchmark::DoNotOptimize(ek);
  }
}

// The key pair is made once, before the loop, so only encapsulation is timed.
void BM_MlKem768_Encaps(benchmark::State& state) {
  pq::MlkemEk ek;
  pq::MlkemDk dk;
  (void)pq::mlkem768_keygen(ek, dk);
  pq::MlkemSs ss;
  pq::MlkemCt ct;
  for (auto _ : state) {
    (void)pq::mlkem768_encaps(ek, ss, ct);
    benchmark::DoNotOptimize(ct);
  }
}

// What the TLS client does: decapsulation with the key kept expanded since its generation.
void BM_MlKem768_KeyGenExpanded(benchmark::State& state) {
  pq::MlkemEk ek;
  auto key = std::make_unique<pq::MlkemDecapsKey>();
  for (auto _ : state) {
    (void)pq::mlkem768_keygen(ek, *key);
    benchmark::DoNotOptimize(ek);
  }
}

void BM_MlKem768_DecapsExpanded(benchmark::State& state) {
  pq::MlkemEk ek;
  auto key = std::make_unique<pq::MlkemDecapsKey>();
  (void)pq::mlkem768_keygen(ek, *key);
  pq::MlkemSs ss, out;
  pq::MlkemCt ct;
  (void)pq::mlkem768_encaps(ek, ss, ct);
  // Every iteration decapsulates the same ciphertext with the same key; key generation and
  // encapsulation stay outside the timing.
  for (auto _ : state) {
    pq::mlkem768_decaps(*key, ct, out);
    benchmark::DoNotOptimize(out);
  }
}

// Takes the key as MlkemDk instead of MlkemDecapsKey, so its gap to BM_MlKem768_DecapsExpanded is
// what the kept expansion saves per decapsulation.
void BM_MlKem768_Decaps(benchmark::State& state) {
  pq::MlkemEk ek;
  pq::MlkemDk dk;
  (void)pq::mlkem768_keygen(ek, dk);
  pq::MlkemSs ss, out;
  pq::MlkemCt ct;
  (void)pq::mlkem768_encaps(ek, ss, ct);
  for (auto _ : state) {
    pq::mlkem768_decaps(dk, ct, out);
    benchmark::DoNotOptimize(out);
  }
}

// A configuration built anew, root set included, beside what a connection pays now: the
// process's configuration, checked against its trust inputs.
void BM_BuildSharedConfig(benchmark::State& state) {
  // The result is a temporary, so destroying it counts in each iteration along with building it.
  for (auto _ : state) benchmark::DoNotOptimize(build_tls_config(TlsConfigKind::Shared));
}
void BM_BuildImapConfig(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(build_tls_config(TlsConfigKind::Imap));
}
void BM_CachedSharedConfig(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(shared_tls_client_config());
}
void BM_CachedImapConfig(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(imap_tls_client_config());
}

// Benchmarks run in the order registered, so in a full run these four come before the handshakes
// first call identity() and add the test root. The built rows are in milliseconds and the cached
// ones in microseconds.
BENCHMARK(BM_BuildSharedConfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildImapConfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedSharedConfig)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedImapConfig)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Handshake_X25519MLKEM768)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Handshake_X25519)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Handshake_HybridBesideX25519)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MlKem768_KeyGen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MlKem768_Encaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MlKem768_Decaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MlKem768_KeyGenExpanded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MlKem768_DecapsExpanded)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
