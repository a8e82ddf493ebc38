/*
 * Keeps entries in a map keyed by service and user, with every access under one mutex. read, write
 * and remove first return the failure set by fail_with, if there is one; put and peek ignore it,
 * so entries can be planted and inspected while the store appears broken.
 */
#include "base/utf8.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {

CredResult<std::string> MemoryCredentials::read(const std::string& service, const std::string& user) {
  std::lock_guard lk(mutex_);
  if (failure_) return std::unexpected(*failure_);
  auto it = entries_.find({service, user});
  if (it == entries_.end()) return std::unexpected(credential_no_entry());
  // Planted raw bytes may be anything; a real store would refuse to decode them too.
  if (!utf8_valid(it->second)) return std::unexpected(credential_bad_encoding());
  return it->second;
}

CredResult<void> MemoryCredentials::write(const std::string& service, const std::string& user,
                                          const std::string& secret) {
  std::lock_guard lk(mutex_);
  if (failure_) return std::unexpected(*failure_);
  // Replaces an existing secret. No length or encoding check happens here, because
  // CredentialEntry::write makes them before it calls a backend.
  entries_[{service, user}] = secret;
  return {};
}

CredResult<void> MemoryCredentials::remove(const std::string& service, const std::string& user) {
  std::lock_guard lk(mutex_);
  if (failure_) return std::unexpected(*failure_);
  // Removing an absent entry is an error, the same answer the Secret Service backend gives.
  if (entries_.erase({service, user}) == 0) return std::unexpected(credential_no_entry());
  return {};
}

void MemoryCredentials::put(const std::string& user, std::string secret, const std::string& service) {
  std::lock_guard lk(mutex_);
  entries_[{service, user}] = std::move(secret);
}

std::optional<std::string> MemoryCredentials::peek(const std::string& user, const std::string& service) const {
  std::lock_guard lk(mutex_);
  auto it = entries_.find({service, user});
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void MemoryCredentials::fail_with(std::optional<CredentialError> e) {
  std::lock_guard lk(mutex_);
  failure_ = std::move(e);
}

}  // namespace tarvion
