/*
 * Seals and opens the settings copy with AES-256-GCM through OpenSSL's EVP interface. Sealing
 * fills one buffer with nonce, ciphertext and tag and encodes it; opening decodes, checks the
 * lengths, decrypts into a local string and returns it only after the final call accepts the tag.
 * Both directions run through the same piecewise loop, and each call builds its own cipher
 * context, so nothing is shared between calls.
 */
#include "sync/sync_seal.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

#include "base/base64.hpp"
#include "base/ids.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {
namespace {

// AES-GCM's own bound on one message (2^39 - 256 bits).
constexpr uint64_t kGcmLimit = (uint64_t{1} << 36) - 32;
// EVP takes int lengths: longer texts go in pieces.
constexpr size_t kPiece = size_t{1} << 30;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

unsigned char* bytes(std::string& s, size_t at = 0) { return reinterpret_cast<unsigned char*>(s.data()) + at; }
const unsigned char* bytes(std::string_view s, size_t at = 0) {
  return reinterpret_cast<const unsigned char*>(s.data()) + at;
}

// Runs `in` through the cipher into `out` (same length), piece by piece.
bool update(EVP_CIPHER_CTX* ctx, std::string_view in, std::string& out, size_t out_at) {
  // Both offsets advance together: 2.5 GiB goes as pieces of 1, 1 and 0.5 GiB. Empty input skips
  // the loop and succeeds.
  for (size_t done = 0; done < in.size();) {
    size_t n = std::min(kPiece, in.size() - done);
    int written = 0;
    // The direction was fixed by the init call. GCM writes as many bytes as it reads, so a
    // different count is treated as failure.
    if (EVP_CipherUpdate(ctx, bytes(out, out_at + done), &written, bytes(in, done), static_cast<int>(n)) != 1 ||
        static_cast<size_t>(written) != n)
      return false;
    done += n;
  }
  return true;
}

}  // namespace

Result<std::string> seal_profile_blob(const SyncKeys& keys, const std::array<unsigned char, kSealNonceBytes>& nonce,
                                      std::string_view plaintext) {
  if (plaintext.size() > kGcmLimit) return fail(filled_error(CoreErrorKind::Other, ErrorId::SealFailed));
  Ctx ctx(EVP_CIPHER_CTX_new());
  // Sized up front, so the cipher writes straight into place: 100 bytes of plaintext give 12 + 100
  // + 16 = 128.
  std::string sealed(kSealNonceBytes + plaintext.size() + kSealTagBytes, '\0');
  std::copy(nonce.begin(), nonce.end(), sealed.begin());
  int tail = 0;
  // No nonce length is set because EVP's default for GCM is 12 bytes. The tag exists only after
  // the final call, which must add no bytes itself, since the tag goes to that same position.
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, keys.key.data(), nonce.data()) == 1 &&
            update(ctx.get(), plaintext, sealed, kSealNonceBytes) &&
            EVP_EncryptFinal_ex(ctx.get(), bytes(sealed, kSealNonceBytes + plaintext.size()), &tail) == 1 &&
            tail == 0 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kSealTagBytes),
                                bytes(sealed, kSealNonceBytes + plaintext.size())) == 1;
  if (!ok) return fail(filled_error(CoreErrorKind::Other, ErrorId::SealFailed));
  return base64_encode(sealed);
}

Result<std::string> encrypt_profile_blob(const SyncKeys& keys, std::string_view plaintext) {
  std::array<unsigned char, kSealNonceBytes> nonce{};
  // Without random bytes nothing is sealed: the key is the same for every sealing under one
  // password and address, and GCM breaks down when a nonce repeats under one key.
  if (!random_bytes(nonce.data(), nonce.size())) return fail(filled_error(CoreErrorKind::Other, ErrorId::SealFailed));
  return seal_profile_blob(keys, nonce, plaintext);
}

Result<std::string> decrypt_profile_blob(const SyncKeys& keys, std::string_view blob) {
  auto raw = base64_decode_strict(trim_white(blob));
  if (!raw) return fail(kinded_error(CoreErrorKind::Other, ErrorId::BlobUnreadable, raw.error().text));
  std::string_view all = *raw;
  if (all.size() <= kSealNonceBytes) return fail(filled_error(CoreErrorKind::Other, ErrorId::BlobDamaged));
  // 13 to 27 bytes cannot hold a whole tag, and this check also keeps the subtraction below from
  // wrapping. Exactly 28 bytes is a sealed empty text and goes on.
  if (all.size() - kSealNonceBytes < kSealTagBytes)
    return fail(filled_error(CoreErrorKind::Other, ErrorId::WrongPassword));
  std::string_view cipher = all.substr(kSealNonceBytes, all.size() - kSealNonceBytes - kSealTagBytes);
  std::string tag(all.substr(all.size() - kSealTagBytes));

  Ctx ctx(EVP_CIPHER_CTX_new());
  std::string plain(cipher.size(), '\0');
  int tail = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, keys.key.data(), bytes(all)) == 1 &&
            update(ctx.get(), cipher, plain, 0) &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kSealTagBytes), bytes(tag)) == 1 &&
            // The tag comparison inside is constant-time (CRYPTO_memcmp).
            EVP_DecryptFinal_ex(ctx.get(), bytes(plain, plain.size()), &tail) == 1;
  if (!ok) {
    // The buffer may already hold decrypted bytes that failed authentication, so they are wiped
    // before the error returns.
    if (!plain.empty()) OPENSSL_cleanse(plain.data(), plain.size());
    return fail(filled_error(CoreErrorKind::Other, ErrorId::WrongPassword));
  }
  return plain;
}

}  // namespace tarvion
