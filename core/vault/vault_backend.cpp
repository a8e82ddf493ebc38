/*
 * Builds the store's error values, keeps the one backend of the process, and checks names and
 * secrets before a backend sees them. credential_entry checks the user name and binds it to the
 * backend current at that moment; the entry's read, write and remove then go to that backend under
 * the fixed service identifier. The backend pointer is guarded by a mutex that is released before
 * a store call starts.
 */
#include "vault/vault_backend.hpp"

#include <mutex>

#include "vault/credential_registry.hpp"
#include "base/utf8.hpp"

namespace tarvion {

CredentialError credential_no_entry() {
  return {CredentialFault::NoEntry, "No matching entry found in secure storage"};
}
CredentialError credential_no_access(std::string_view detail) {
  return {CredentialFault::NoAccess, "Couldn't access platform secure storage: " + std::string(detail)};
}
CredentialError credential_silent(std::string_view detail) {
  return {CredentialFault::Silent, "Platform secure storage did not answer: " + std::string(detail)};
}
CredentialError credential_platform_failure(std::string_view detail) {
  return {CredentialFault::Platform, "Platform secure storage failure: " + std::string(detail)};
}
CredentialError credential_bad_encoding() { return {CredentialFault::BadEncoding, "Data is not UTF-8 encoded"}; }
CredentialError credential_too_long(std::string_view attribute, size_t limit) {
  return {CredentialFault::TooLong, "Attribute '" + std::string(attribute) + "' is longer than platform limit of " +
                                        std::to_string(limit) + " chars"};
}
CredentialError credential_invalid(std::string_view attribute, std::string_view reason) {
  return {CredentialFault::Invalid, "Attribute " + std::string(attribute) + " is invalid: " + std::string(reason)};
}
CredentialError credential_ambiguous(size_t count, std::string_view list) {
  return {CredentialFault::Ambiguous,
          "Entry is matched by " + std::to_string(count) + " credentials: " + std::string(list)};
}

// Continuation bytes (10xxxxxx) add nothing, so only lead bytes count. For "a", "é", "€" and an
// emoji, 1 + 2 + 3 + 4 bytes, the sum is 1 + 1 + 1 + 2 = 5 units.
size_t utf16_length(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++units;  // one unit per scalar value ...
    if (c >= 0xF0) ++units;           // ... two above the Basic Multilingual Plane
  }
  return units;
}

namespace {

std::mutex g_backend_mutex;
std::shared_ptr<CredentialBackend> g_backend;

}  // namespace

std::shared_ptr<CredentialBackend> current_credential_backend() {
  std::lock_guard lk(g_backend_mutex);
  // Made on first use, and again after an exchange that left the pointer null.
  if (!g_backend) g_backend = make_secret_service_backend();
  return g_backend;
}

std::shared_ptr<CredentialBackend> exchange_credential_backend(std::shared_ptr<CredentialBackend> backend) {
  std::lock_guard lk(g_backend_mutex);
  return std::exchange(g_backend, std::move(backend));
}

CredResult<CredentialEntry> credential_entry(std::string_view user) {
  if (user.size() > kCredentialUserLimit) return std::unexpected(credential_too_long("user", kCredentialUserLimit));
  // The Secret Service carries attributes as D-Bus strings, which must be UTF-8.
  if (!utf8_valid(user)) return std::unexpected(credential_invalid("user", "not valid UTF-8"));
  // The handle shares ownership of the backend, so a later exchange neither destroys it nor
  // redirects this handle.
  return CredentialEntry(std::string(user), current_credential_backend());
}

CredResult<std::string> CredentialEntry::read() const { return backend_->read(kCredentialService, user_); }

CredResult<void> CredentialEntry::write(const std::string& secret) const {
  if (!utf8_valid(secret)) return std::unexpected(credential_invalid("password", "not valid UTF-8"));
  // Needs the UTF-8 check above, as the count relies on lead bytes. 1280 ASCII letters give 2560
  // bytes and pass; 1281 give 2562 and are refused.
  if (utf16_length(secret) * 2 > kCredentialSecretLimit) {
    return std::unexpected(credential_too_long("password encoded as UTF-16", kCredentialSecretLimit));
  }
  return backend_->write(kCredentialService, user_, secret);
}

CredResult<void> CredentialEntry::remove() const { return backend_->remove(kCredentialService, user_); }

}  // namespace tarvion
