// The credential store under the vault: entries named by a service identifier and a
// user name, each holding one secret text. The program's own limits are checked here,
// before any store is asked, so every backend refuses the same inputs the same way.
//
// The program always uses the Secret Service (libsecret). Tests swap in the in-memory
// backend with vault_use_backend(); the program itself has no setting for that.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/core_error.hpp"

namespace tarvion {

// The credential-service identifier of every entry the program owns. It is deliberately
// not the identifier that names the data directory.
inline constexpr const char* kCredentialService = "sk.tarvion.credentials";

// Limits of one entry: the user name in UTF-8 bytes, the secret in bytes of its UTF-16 form.
inline constexpr size_t kCredentialUserLimit = 513;
inline constexpr size_t kCredentialSecretLimit = 2560;

enum class CredentialFault { NoEntry, NoAccess, Silent, Platform, BadEncoding, TooLong, Invalid, Ambiguous };

// One failure of the credential store with its user-visible English message.
struct CredentialError {
  CredentialFault fault = CredentialFault::Platform;
  std::string message;
};

CredentialError credential_no_entry();
CredentialError credential_no_access(std::string_view detail);
CredentialError credential_silent(std::string_view detail);
CredentialError credential_platform_failure(std::string_view detail);
CredentialError credential_bad_encoding();
CredentialError credential_too_long(std::string_view attribute, size_t limit);
CredentialError credential_invalid(std::string_view attribute, std::string_view reason);
CredentialError credential_ambiguous(size_t count, std::string_view list);
// A store that cannot be reached at all is a kind of its own, said in Slovak with the
// store's words after it; the other faults keep the store's message.
// The credential store's fault as its row of the table of error kinds, the store's own
// words quoted after the Slovak sentence.
inline CoreError keyring_error(const CredentialError& e) {
  switch (e.fault) {
    case CredentialFault::NoAccess: return kinded_error(CoreErrorKind::Keyring, ErrorId::NoSecretStore, e.message);
    case CredentialFault::Silent: return kinded_error(CoreErrorKind::Keyring, ErrorId::SecretStoreSilent, e.message);
    case CredentialFault::NoEntry: return kinded_error(CoreErrorKind::Keyring, ErrorId::PasswordMissing, e.message);
    default: return kinded_error(CoreErrorKind::Keyring, ErrorId::KeyringFailed, e.message);
  }
}

template <class T>
using CredResult = std::expected<T, CredentialError>;

// A credential store. Implementations are safe to call from any thread.
class CredentialBackend {
 public:
  virtual ~CredentialBackend() = default;
  virtual CredResult<std::string> read(const std::string& service, const std::string& user) = 0;
  virtual CredResult<void> write(const std::string& service, const std::string& user, const std::string& secret) = 0;
  virtual CredResult<void> remove(const std::string& service, const std::string& user) = 0;
};

// How long one call to the Secret Service may take. A service that holds the bus name but
// never answers would otherwise hold every call for D-Bus's own 25 s.
inline constexpr std::chrono::milliseconds kSecretServiceDeadline{4000};

// The user's Secret Service on the session bus; items go into the default collection. A
// call that reaches its deadline makes the calls of the next `quiet_for` fail at once with
// the same answer, so that a command asking for several entries waits once, not once each.
std::shared_ptr<CredentialBackend> make_secret_service_backend(
    std::chrono::milliseconds deadline = kSecretServiceDeadline,
    std::chrono::milliseconds quiet_for = std::chrono::seconds(30));

// Entries held in memory. Tests plant entries directly (raw texts included) and can make
// every following call fail with a chosen error.
class MemoryCredentials final : public CredentialBackend {
 public:
  CredResult<std::string> read(const std::string& service, const std::string& user) override;
  CredResult<void> write(const std::string& service, const std::string& user, const std::string& secret) override;
  CredResult<void> remove(const std::string& service, const std::string& user) override;

  void put(const std::string& user, std::string secret, const std::string& service = kCredentialService);
  std::optional<std::string> peek(const std::string& user, const std::string& service = kCredentialService) const;
  // nullopt restores normal operation.
  void fail_with(std::optional<CredentialError> e);

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> entries_;
  std::optional<CredentialError> failure_;
};

// A handle on the entry (kCredentialService, user) of the current backend.
class CredentialEntry {
 public:
  CredResult<std::string> read() const;
  // Refuses a secret over the limit without calling the store.
  CredResult<void> write(const std::string& secret) const;
  CredResult<void> remove() const;
  const std::string& user() const { return user_; }

 private:
  friend CredResult<CredentialEntry> credential_entry(std::string_view user);
  CredentialEntry(std::string user, std::shared_ptr<CredentialBackend> b) : user_(std::move(user)), backend_(std::move(b)) {}
  std::string user_;
  std::shared_ptr<CredentialBackend> backend_;
};

// Fails with TooLong for a user name over 513 bytes, Invalid for one that is not UTF-8.
CredResult<CredentialEntry> credential_entry(std::string_view user);

// The number of UTF-16 code units of a UTF-8 text (the text must be valid UTF-8).
size_t utf16_length(std::string_view utf8);

// Test seam: replaces the credential backend for the whole process and empties the
// vault's cache, so the next vault call loads from the new backend. Returns the old one.
std::shared_ptr<CredentialBackend> vault_use_backend(std::shared_ptr<CredentialBackend> backend);

}  // namespace tarvion
