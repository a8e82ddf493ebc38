// The sealed settings copy that the sync server stores: standard padded Base64 of
//
//   nonce (12 random bytes) || AES-256-GCM ciphertext (as long as the plaintext) || tag (16)
//
// with empty associated data. A fresh nonce is drawn for every sealing and never derived
// or counted. Opening releases no plaintext before the tag has verified; a wrong master
// password and a damaged copy cannot be told apart once the Base64 is well formed.
//
//   fault                                      text (CoreError Other)
//   sealing impossible (over 2^36 bytes)       "šifrovanie zlyhalo"
//   Base64 malformed (padding, alphabet)       "blob: " + the decoder's description
//   12 bytes or fewer                          "blob je poškodený"
//   tag missing or not verifying               "nesprávne hlavné heslo alebo poškodený profil"
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "sync/sync_keys.hpp"

namespace tarvion {

inline constexpr size_t kSealNonceBytes = 12;
inline constexpr size_t kSealTagBytes = 16;

Result<std::string> encrypt_profile_blob(const SyncKeys& keys, std::string_view plaintext);
Result<std::string> decrypt_profile_blob(const SyncKeys& keys, std::string_view blob);

// Sealing under a given nonce, for encrypt_profile_blob and the known-answer tests.
Result<std::string> seal_profile_blob(const SyncKeys& keys, const std::array<unsigned char, kSealNonceBytes>& nonce,
                                      std::string_view plaintext);

}  // namespace tarvion
