// The password vault: every secret of the client (mail passwords, platform tokens,
// cached Google tokens, the sync master password, DAV passwords) in one map, stored as one
// compact JSON object in a single credential-store entry (user name "vault") and cached in
// the process after the first load. Secrets never go anywhere else.
//
// Changes (set, remove, and moving a legacy per-key entry into the map) hold one vault
// lock across load, change and save, so concurrent changes all survive. Neither that lock
// nor the cache's mutex is ever held together with the store's mutex: callers finish
// their vault call before they lock the store.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

using Vault = std::map<std::string, std::string>;

// The secret under `key`; a key found only in a legacy per-key entry is moved into the
// vault on the way. Absent everywhere: Keyring "No matching entry found in secure storage".
Result<std::string> vault_get(std::string_view key);
// Inserts or replaces. Fails, changing nothing, when the stored vault would grow too long.
Status vault_set(std::string_view key, std::string_view secret);
// Removing an absent key succeeds; a legacy entry of the key is deleted as well.
Status vault_remove(std::string_view key);

// The whole map (from the cache once loaded). A missing entry or an empty text is an
// empty vault; a text that is not a vault is a Keyring error (and is never overwritten).
Result<Vault> vault_load();
// Writes the whole map as the entry's secret and, on success, makes it the cached copy.
Status vault_save(const Vault& map);

// The stored form: compact JSON, escapes only where JSON requires them.
Result<std::string> vault_to_json(const Vault& map);

// The vault key of the cached Google sign-in token of a mailbox: "gtok:" + the e-mail
// address exactly as given. Every reader and writer of that cache uses this function.
std::string google_token_key(std::string_view email);

}  // namespace tarvion
