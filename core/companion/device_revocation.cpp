#include "companion/device_revocation.hpp"

#include <optional>
#include <string>
#include <vector>

#include "companion/pairing_local.hpp"
#include "kabrix/google_token.hpp"
#include "kabrix/kabrix_zariadenia_api.hpp"
#include "profile/profile_store.hpp"
#include "profile/profile_sync.hpp"
#include "store/accounts.hpp"
#include "store/device_settings.hpp"
#include "sync/sync_control.hpp"
#include "vault/vault.hpp"

namespace tarvion {
namespace {

// Deletes every local account, oldest first, with its Google token cache; the first
// failure ends it.
Status delete_local_accounts(const Store& store) {
  auto accounts = account_list(store);
  if (!accounts) return fail(accounts.error());
  for (const auto& a : *accounts) {
    // A wiped device keeps no token of the platform, Google ones included.
    (void)vault_remove(google_token_key(a.email));
    (void)vault_remove("gtok:" + a.id);
    if (auto st = account_delete(store, a.id); !st) return st;
  }
  return {};
}

Status switch_sync_off(const Store& store) {
  auto config = load_sync_config(store);
  if (!config) return fail(config.error());
  if (*config) (void)forget_sync_password((*config)->email);
  return device_setting_set(store, "sync", "");
}

}  // namespace

Result<Profile> revoke_kabrix_device(const Store& store, int64_t id, bool wipe) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  auto mine = kabrix_device_remove(p->kabrix.url, id);
  if (!mine) return fail(mine.error());
  if (!*mine) return load_profile(store);

  forget_pairing_tokens(store, p->kabrix.url);
  // Wiping waits for a sync that is running and switches sync off before anything is
  // wiped: no exchange may switch it on again, or carry the emptied device to the
  // server and from there to the user's other devices.
  std::optional<SyncLock> exchange;
  if (wipe) {
    exchange.emplace();
    if (auto off = switch_sync_off(store); !off) return fail(off.error());
    // The local accounts go outside the profile lock: deleting them touches the store
    // and the vault only.
    if (auto st = delete_local_accounts(store); !st) return fail(st.error());
  }
  auto st = update_profile(store, [&](Profile& q) -> Result<bool> {
    reset_kabrix_settings(q);
    drop_kabrix_signatures(q);
    if (wipe) {
      q.account_groups.clear();
      q.account_order.clear();
      for (auto& s : q.signatures) s.default_for.clear();
    }
    return true;
  });
  if (!st) return fail(st.error());
  return load_profile(store);
}

Result<std::vector<KabrixZariadenie>> paired_devices(const Store& store) {
  auto p = load_profile(store);
  if (!p) return std::unexpected(p.error());
  return kabrix_devices(p->kabrix.url);
}

}  // namespace tarvion
