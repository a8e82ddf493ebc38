// The devices paired with the companion platform: the list, and the revocation of one.
// Revoking this device ends its pairing here as unpairing does and, when asked, clears
// the device of its mail accounts and switches its settings sync off.
#include <optional>
#include <string>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/kabrix_lokalne.hpp"
#include "base/json_write.hpp"
#include "commands/mailbox_answer.hpp"
#include "kabrix/kabrix_zariadenia_api.hpp"
#include "profile/profile_store.hpp"
#include "profile/profile_sync.hpp"
#include "store/accounts.hpp"
#include "store/device_settings.hpp"
#include "sync/sync_control.hpp"
#include "vault/vault.hpp"

namespace tarvion::app {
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

Answer revoke(const Store& store, int64_t id, bool wipe) {
  auto p = load_profile(store);
  if (!p) return failed(p.error());
  auto mine = kabrix_device_remove(p->kabrix.url, id);
  if (!mine) return failed(mine.error());
  if (!*mine) return stored_profile_answer(store);

  forget_pairing_tokens(store, p->kabrix.url);
  // Wiping waits for a sync that is running and switches sync off before anything is
  // wiped: no exchange may switch it on again, or carry the emptied device to the
  // server and from there to the user's other devices.
  std::optional<SyncLock> exchange;
  if (wipe) {
    exchange.emplace();
    if (auto off = switch_sync_off(store); !off) return failed(off.error());
    // The local accounts go outside the profile lock: deleting them touches the store
    // and the vault only.
    if (auto st = delete_local_accounts(store); !st) return failed(st.error());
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
  if (!st) return failed(st.error());
  return stored_profile_answer(store);
}

}  // namespace

void register_kabrix_device_commands(CommandTable& t) {
  t.add("kabrix_zariadenia", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    auto p = load_profile(store);
    if (!p) return failed(p.error());
    return value_answer(kabrix_devices(p->kabrix.url));
  }));
  t.add("kabrix_zariadenie_zrusit", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    auto wipe = inv.args.optional<bool>("vymazatUcty");
    if (!wipe) return std::unexpected(wipe.error());
    return revoke(store, *id, wipe->value_or(false));
  }));
}

}  // namespace tarvion::app
