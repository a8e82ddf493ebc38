// The process's current credential backend (internal to the vault code).
#pragma once

#include <memory>

#include "vault/vault_backend.hpp"

namespace tarvion {

std::shared_ptr<CredentialBackend> current_credential_backend();
std::shared_ptr<CredentialBackend> exchange_credential_backend(std::shared_ptr<CredentialBackend> backend);

}  // namespace tarvion
