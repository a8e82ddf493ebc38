// The two secrets of the settings sync, both derived from the master password and the
// sync e-mail address: the AES-256-GCM key, which never leaves the device, and the bearer
// token that the sync server sees instead of the password.
//
//   salt   = UTF-8 of the e-mail, Unicode white space trimmed, full lower-case mapping
//   output = PBKDF2-HMAC-SHA256(password bytes as typed, salt, 600 000 iterations, 64 bytes)
//   key    = output[0..32)
//   token  = Base64url without padding of output[32..64)  (43 characters)
//
// The derivation costs a few hundred milliseconds: one per synchronisation or delete,
// never one per request.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

inline constexpr unsigned kSyncIterations = 600'000;

// Held in memory for one operation; wiped when it goes. Never stored or logged.
struct SyncKeys {
  std::array<unsigned char, 32> key{};
  std::string token;

  SyncKeys() = default;
  SyncKeys(const SyncKeys&) = default;
  SyncKeys& operator=(const SyncKeys&) = default;
  ~SyncKeys();
};

// Fails only when the library cannot compute (out of memory): "odvodenie kľúča zlyhalo",
// never a key or token that would be the same for every password.
Result<SyncKeys> derive_sync_keys(std::string_view email, std::string_view password);

// Tests only: every later derivation in this process uses `iterations` (0: kSyncIterations
// again). The exchange tests derive keys dozens of times; at the real cost that is most of
// their time, and on a busy machine minutes. The known-answer test keeps the real count.
void sync_iterations_for_tests(unsigned iterations);

// The sync e-mail as the salt and the vault key use it: trimmed, lower-cased.
std::string normalized_sync_email(std::string_view email);
// The vault key of the master password: "sync:" + the normalised e-mail.
std::string sync_password_key(std::string_view email);

// Overwrites a secret held in a string before it is released.
void wipe_secret(std::string& secret);

}  // namespace tarvion
