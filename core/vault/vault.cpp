// Vault format
// ============
// The secret of the credential entry (kCredentialService, "vault") is one compact JSON
// object of string members: {"key":"secret",...}, no blanks, UTF-8 written as is, only
// the escapes JSON requires. The whole text must fit the entry's secret limit (1280
// UTF-16 code units), which bounds all secrets together.
//
// Older versions kept one entry per secret, named (kCredentialService, key). They are
// never written now; a read of a key missing from the map moves such an entry into the
// map, and removing a key deletes its entry too. The user name "vault" is the map's own
// entry and so is never treated as a legacy entry.
#include "vault/vault.hpp"

#include <cstdio>
#include <mutex>
#include <optional>

#include "vault/credential_registry.hpp"
#include "base/json_read.hpp"
#include "base/json_write.hpp"
#include "base/utf8.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

constexpr const char* kVaultUser = "vault";

struct VaultState {
  // Guards only the cached copy: held to copy it in or out, never across a store call.
  std::mutex cache_mutex;
  std::optional<Vault> cache;
  // Serialises whole load-change-save sequences. Taken before cache_mutex, never the
  // other way round, and never while the caller holds the database store's mutex.
  std::mutex change_mutex;
};

VaultState& state() {
  static VaultState s;
  return s;
}

std::optional<Vault> cached() {
  std::lock_guard lk(state().cache_mutex);
  return state().cache;
}

void set_cache(const Vault& map) {
  std::lock_guard lk(state().cache_mutex);
  state().cache = map;
}

// Looks the key up in the map, then in a legacy entry, which is moved into the map.
// Runs under the change lock.
Result<std::string> migrate_legacy(std::string_view key) {
  auto map = vault_load();
  if (!map) return fail(map.error());
  if (auto it = map->find(std::string(key)); it != map->end()) return it->second;  // moved meanwhile
  if (key == kVaultUser) return fail(keyring_error(credential_no_entry()));
  auto entry = credential_entry(key);
  if (!entry) return fail(keyring_error(entry.error()));
  auto secret = entry->read();
  if (!secret) return fail(keyring_error(secret.error()));
  map->insert_or_assign(std::string(key), *secret);
  // The caller gets the secret either way; after a failed save the legacy entry stays
  // and the move is tried again on the next read.
  if (vault_save(*map)) (void)entry->remove();
  return *secret;
}

// Why a stored text is not a vault, without any of its content: the reason and the
// position, never a value read (nor the name of a secret's key).
std::string unreadable_cause(json::Error e) {
  e.found.clear();
  e.path.clear();
  return json::error_text(e);
}

}  // namespace

Result<std::string> vault_to_json(const Vault& map) {
  // Checked here: the writer would quietly replace bad bytes, which changes a secret.
  for (const auto& [k, v] : map) {
    if (!utf8_valid(k) || !utf8_valid(v)) return fail(filled_error(CoreErrorKind::Other, ErrorId::VaultBadText));
  }
  return json::to_text(map);
}

Result<Vault> vault_load() {
  if (auto c = cached()) return *c;
  auto entry = credential_entry(kVaultUser);
  if (!entry) return fail(keyring_error(entry.error()));
  Vault map;
  auto text = entry->read();
  if (text) {
    // A text that is not a vault (a newer program's form, a damaged byte) may still hold
    // every secret: it is never replaced by an empty map, and nothing is cached, so every
    // call fails until the entry is readable again. Only an empty text holds nothing.
    if (text->find_first_not_of(" \t\r\n") != std::string::npos) {
      auto read = json::from_text<json::TextMap>(*text);
      if (!read) {
        auto cause = unreadable_cause(read.error());
        std::fprintf(stderr, "trezor hesiel: uložený trezor sa nedá prečítať („%s“)\n", cause.c_str());
        return fail(kinded_error(CoreErrorKind::Keyring, ErrorId::VaultDamaged, cause));
      }
      map = std::move(*read);
    }
  } else if (text.error().fault != CredentialFault::NoEntry) {
    return fail(keyring_error(text.error()));
  }
  set_cache(map);
  return map;
}

Status vault_save(const Vault& map) {
  auto entry = credential_entry(kVaultUser);
  if (!entry) return fail(keyring_error(entry.error()));
  auto text = vault_to_json(map);
  if (!text) return fail(text.error());
  if (auto w = entry->write(*text); !w) return fail(keyring_error(w.error()));
  set_cache(map);
  return {};
}

Result<std::string> vault_get(std::string_view key) {
  auto map = vault_load();
  if (!map) return fail(map.error());
  if (auto it = map->find(std::string(key)); it != map->end()) return it->second;
  std::lock_guard lk(state().change_mutex);
  return migrate_legacy(key);
}

Status vault_set(std::string_view key, std::string_view secret) {
  std::lock_guard lk(state().change_mutex);
  auto map = vault_load();
  if (!map) return fail(map.error());
  map->insert_or_assign(std::string(key), std::string(secret));
  return vault_save(*map);
}

Status vault_remove(std::string_view key) {
  std::lock_guard lk(state().change_mutex);
  auto map = vault_load();
  if (!map) return fail(map.error());
  if (map->erase(std::string(key)) > 0) {
    if (auto s = vault_save(*map); !s) return s;
  }
  if (key != kVaultUser) {
    if (auto entry = credential_entry(key)) (void)entry->remove();  // legacy entry: best effort
  }
  return {};
}

std::string google_token_key(std::string_view email) { return "gtok:" + std::string(email); }

std::shared_ptr<CredentialBackend> vault_use_backend(std::shared_ptr<CredentialBackend> backend) {
  std::lock_guard lk(state().change_mutex);
  auto old = exchange_credential_backend(std::move(backend));
  std::lock_guard ck(state().cache_mutex);
  state().cache.reset();
  return old;
}

}  // namespace tarvion
