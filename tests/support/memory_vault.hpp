// An empty in-memory vault for the life of the object, the process's own put back after.
#pragma once

#include <memory>

#include "vault/vault_backend.hpp"

namespace tarvion::testing {

class MemoryVault {
 public:
  MemoryVault() : old_(vault_use_backend(backend_)) {}
  ~MemoryVault() { vault_use_backend(old_); }
  MemoryVault(const MemoryVault&) = delete;
  MemoryVault& operator=(const MemoryVault&) = delete;
  MemoryCredentials& backend() { return *backend_; }

 private:
  std::shared_ptr<MemoryCredentials> backend_ = std::make_shared<MemoryCredentials>();
  std::shared_ptr<CredentialBackend> old_;
};

}  // namespace tarvion::testing
