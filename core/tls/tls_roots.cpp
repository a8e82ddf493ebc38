#include "tls/tls_roots.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <mutex>
#include <string>
#include <vector>

#include "tls/testing/tls_roots.hpp"

namespace tarvion::tls_roots {

namespace {

std::mutex g_test_mutex;
uint64_t g_test_generation = 0;  // under g_test_mutex
std::vector<std::string>& test_roots() {
  static std::vector<std::string> roots;
  return roots;
}

// Adds every certificate of a PEM text; answers how many were added.
int add_pem(X509_STORE* store, const char* pem, size_t len) {
  BIO* bio = BIO_new_mem_buf(pem, static_cast<int>(len));
  if (!bio) return 0;
  int added = 0;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  BIO_free(bio);
  ERR_clear_error();  // the end of the text reads as a "no start line" error
  return added;
}

// The compiled-in table never changes, so its certificates are decoded once: with
// OpenSSL 3.0 decoding the whole set costs some 40 ms, while putting the decoded
// certificates into a new store costs well under one. Every configuration still gets
// a store of its own.
const std::vector<X509*>& decoded_table() {
  static std::once_flag once;
  static std::vector<X509*>* certs = new std::vector<X509*>;  // lives as long as the process
  std::call_once(once, [] {
    for (size_t i = 0; i < kCount; ++i) {
      BIO* bio = BIO_new_mem_buf(kPems[i], -1);
      while (bio) {
        X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        if (!cert) break;
        certs->push_back(cert);
      }
      BIO_free(bio);
    }
    ERR_clear_error();
  });
  return *certs;
}

}  // namespace

Result<X509_STORE*> new_builtin_store() {
  X509_STORE* store = X509_STORE_new();
  if (!store) return fail(CoreErrorKind::Tls, "cannot allocate a certificate store");
  int added = 0;
  for (X509* cert : decoded_table()) added += X509_STORE_add_cert(store, cert) == 1;
  {
    std::lock_guard lock(g_test_mutex);
    for (const auto& pem : test_roots()) added += add_pem(store, pem.data(), pem.size());
  }
  if (added == 0) {
    X509_STORE_free(store);
    return fail(CoreErrorKind::Tls, "the built-in root set is empty");
  }
  return store;
}

uint64_t test_roots_generation() {
  std::lock_guard lock(g_test_mutex);
  return g_test_generation;
}

}  // namespace tarvion::tls_roots

namespace tarvion::testing {

Status add_builtin_roots_for_tests(const std::string& pem) {
  X509_STORE* probe = X509_STORE_new();
  int n = tls_roots::add_pem(probe, pem.data(), pem.size());
  X509_STORE_free(probe);
  if (n == 0) return fail(CoreErrorKind::Tls, "no certificate in the test roots");
  std::lock_guard lock(tls_roots::g_test_mutex);
  tls_roots::test_roots().push_back(pem);
  ++tls_roots::g_test_generation;
  return {};
}

void clear_builtin_roots_for_tests() {
  std::lock_guard lock(tls_roots::g_test_mutex);
  tls_roots::test_roots().clear();
  ++tls_roots::g_test_generation;
}

}  // namespace tarvion::testing
