/*
 * Stretches the master password, salted with the normalised e-mail, into 64 bytes and splits them
 * into the encryption key and the server token. The vault key is built from the same normalised
 * address, so spellings that differ only in case or outer white space lead to the same entry and
 * the same keys. The iteration override is shared by the whole process.
 */
#include "sync/sync_keys.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>

#include "base/base64.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

namespace {
std::atomic<unsigned> g_test_iterations{0};
}  // namespace

void sync_iterations_for_tests(unsigned iterations) { g_test_iterations = iterations; }

SyncKeys::~SyncKeys() {
  OPENSSL_cleanse(key.data(), key.size());
  wipe_secret(token);
}

void wipe_secret(std::string& secret) {
  // clear() alone only resets the length and leaves the characters in the buffer; OPENSSL_cleanse
  // is a write that the optimiser does not drop.
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

std::string normalized_sync_email(std::string_view email) { return lower_full(trim_white(email)); }

std::string sync_password_key(std::string_view email) { return "sync:" + normalized_sync_email(email); }

Result<SyncKeys> derive_sync_keys(std::string_view email, std::string_view password) {
  std::string salt = normalized_sync_email(email);
  // Loaded once, so the zero check and the count used cannot differ if another thread changes the
  // override in between.
  const unsigned test_iterations = g_test_iterations;
  const unsigned iterations = test_iterations ? test_iterations : kSyncIterations;
  std::array<unsigned char, 64> out{};
  // OpenSSL keys the HMAC once and copies its inner and outer states for every
  // iteration, so each one costs two compressions per block.
  int ok = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          static_cast<int>(iterations), EVP_sha256(), static_cast<int>(out.size()), out.data());
  if (ok != 1) {
    OPENSSL_cleanse(out.data(), out.size());
    return fail(filled_error(CoreErrorKind::Other, ErrorId::KeyDerivationFailed));
  }
  SyncKeys keys;
  std::copy(out.begin(), out.begin() + 32, keys.key.begin());
  keys.token = base64url_encode_nopad(std::string_view(reinterpret_cast<const char*>(out.data()) + 32, 32));
  OPENSSL_cleanse(out.data(), out.size());
  return keys;
}

}  // namespace tarvion
