#include "sync/profile_pull.hpp"

#include <algorithm>
#include <optional>

#include "base/ids.hpp"
#include "base/time_util.hpp"
#include "base/unicode_text.hpp"
#include "profile/profile_lists.hpp"
#include "profile/profile_look.hpp"
#include "profile/profile_store.hpp"
#include "store/accounts.hpp"
#include "store/device_settings.hpp"
#include "sync/sync_blob.hpp"
#include "sync/sync_keys.hpp"
#include "sync/sync_seal.hpp"
#include "sync/sync_server.hpp"
#include "vault/vault.hpp"

namespace tarvion {
namespace {

struct Upload {
  std::string updated_at;
  std::string blob;
};

// What the locked part decided: the outcome, and the copy to send once the lock is gone.
struct Decision {
  PullOutcome outcome = PullOutcome::Same;
  std::optional<Upload> upload;
  bool push_failure_counts = true;
};

// The stored document and the accounts, sealed.
Result<Upload> seal_stored(const Store& store, const SyncKeys& keys) {
  auto profile = load_profile(store);
  if (!profile) return fail(std::move(profile.error()));
  auto accounts = account_list(store);
  if (!accounts) return fail(std::move(accounts.error()));
  std::string plain = build_sync_blob(*profile, *accounts);
  auto blob = encrypt_profile_blob(keys, plain);
  wipe_secret(plain);
  if (!blob) return fail(std::move(blob.error()));
  return Upload{profile->updated_at, std::move(*blob)};
}

Status import_new_accounts(const Store& store, const std::vector<Account>& incoming) {
  auto local = account_list(store);
  if (!local) return fail(std::move(local.error()));
  std::vector<std::string> known;
  for (const auto& a : *local) known.push_back(lower_full(a.email));
  for (const auto& a : incoming) {
    std::string email = lower_full(a.email);
    if (std::find(known.begin(), known.end(), email) != known.end()) continue;
    // Arrives without a password; an id that exists already is left as it is.
    (void)accounts_import(store, a);
  }
  return {};
}

// The local snoozes that `apply` lacks and that were recorded after this device's last
// exchange that the downloaded copy knows of (none: every one) are added to it; answers
// whether there were any. An older one reached the server already and was returned
// elsewhere since: it stays gone, or a removal would never outlive the next download.
bool keep_local_snoozes(Profile& apply, const Profile& local, std::string_view device_id) {
  std::string reached;
  for (const DeviceInfo& d : apply.devices)
    if (d.id == device_id) reached = d.last_sync;
  bool added = false;
  for (const Snooze& s : local.snoozes) {
    if (!reached.empty() && !(s.created_at > reached)) continue;
    bool there = std::any_of(apply.snoozes.begin(), apply.snoozes.end(), [&](const Snooze& t) {
      return same_snoozed_message(t, s.account, s.message_id) && t.folder == s.folder && t.created_at == s.created_at;
    });
    if (there) continue;
    apply.snoozes.push_back(s);
    added = true;
  }
  return added;
}

// `local_stamp` empty: the join of a new device, checked against the server's stamp alone.
Result<Decision> download(const Store& store, const SyncConfig& config, std::string_view version,
                          std::string_view device_id, const SyncKeys& keys, const Remote& remote,
                          const Profile& local, std::string_view local_stamp) {
  auto plain = decrypt_profile_blob(keys, remote.blob);
  if (!plain) return fail(std::move(plain.error()));
  auto blob = read_sync_blob(*plain);
  wipe_secret(*plain);
  if (!blob) return fail(json::json_error_into_core(blob.error()));

  const std::string inner = blob->profile.updated_at;
  if (!inner.empty() && !local_stamp.empty() && !(inner > local_stamp))
    return fail(filled_error(CoreErrorKind::Other, ErrorId::SyncRollback));
  // A joining device has no stamp of its own to compare: the copy must be as new as the
  // server says it is, or an old copy replayed under a newer stamp would be taken (and
  // sent back up, renewed) before any later sync could notice.
  if (!inner.empty() && local_stamp.empty() && inner < remote.updated_at)
    return fail(filled_error(CoreErrorKind::Other, ErrorId::SyncRollback));
  Profile apply = std::move(blob->profile);
  if (inner.empty()) apply.updated_at = remote.updated_at;
  bool changed = keep_local_snoozes(apply, local, device_id);
  changed = upsert_device_record(apply.devices, device_id, config.device, version, rfc3339_now()) || changed;
  if (auto st = save_profile_json(store, apply); !st) return fail(std::move(st.error()));
  if (auto st = import_new_accounts(store, blob->accounts); !st) return fail(std::move(st.error()));

  Decision d{PullOutcome::Downloaded, std::nullopt, false};
  if (changed) {
    if (auto st = save_profile(store, apply); !st) return fail(std::move(st.error()));
    auto up = seal_stored(store, keys);
    if (!up) return fail(std::move(up.error()));
    d.upload = std::move(*up);
  }
  return d;
}

Result<Decision> decide_and_store(const Store& store, const SyncConfig& config, std::string_view version,
                                  std::string_view device_id, const SyncKeys& keys,
                                  const std::optional<Remote>& remote, PullMode mode) {
  // Loaded again under the lock: a save made while the GET was under way wins over the
  // copy loaded before it.
  auto local = load_profile(store);
  if (!local) return fail(std::move(local.error()));
  const std::string local_stamp = local->updated_at;

  if (remote && mode == PullMode::Join) return download(store, config, version, device_id, keys, *remote, *local, "");
  if (remote && remote->updated_at > local_stamp)
    return download(store, config, version, device_id, keys, *remote, *local, local_stamp);

  bool changed = upsert_device_record(local->devices, device_id, config.device, version, rfc3339_now());
  bool same = remote && remote->updated_at == local_stamp;
  if (same && !changed) {
    if (auto st = save_profile_json(store, *local); !st) return fail(std::move(st.error()));
    return Decision{PullOutcome::Same, std::nullopt, true};
  }
  // Equal stamps with a changed entry, an older server copy or none: upload. A stamp is
  // renewed only for a changed entry at equal stamps or a document never saved.
  auto st = (same || local_stamp.empty()) ? save_profile(store, *local) : save_profile_json(store, *local);
  if (!st) return fail(std::move(st.error()));
  auto up = seal_stored(store, keys);
  if (!up) return fail(std::move(up.error()));
  return Decision{PullOutcome::Uploaded, std::move(*up), true};
}

}  // namespace

Result<std::string> sync_device_id(const Store& store) {
  auto stored = device_setting_get(store, "device_id");
  if (!stored) return fail(std::move(stored.error()));
  if (*stored && !(*stored)->empty()) return std::move(**stored);
  unsigned char raw[8];
  if (auto st = random_bytes(raw, sizeof raw); !st) return fail(std::move(st.error()));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : raw) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  if (auto st = device_setting_set(store, "device_id", id); !st) return fail(std::move(st.error()));
  return id;
}

Result<PullOutcome> profile_pull(const Store& store, const SyncConfig& config, std::string_view version,
                                 PullMode mode) {
  auto device_id = sync_device_id(store);
  if (!device_id) return fail(std::move(device_id.error()));

  auto password = vault_get(sync_password_key(config.email));
  if (!password) return fail(filled_error(CoreErrorKind::Other, ErrorId::SyncNoPassword));
  auto keys = derive_sync_keys(config.email, *password);
  wipe_secret(*password);
  if (!keys) return fail(std::move(keys.error()));

  // Read before anything is sent: an unreadable local document stops the exchange.
  if (auto local = load_profile(store); !local) return fail(std::move(local.error()));

  auto remote = profile_fetch(config, keys->token);
  if (!remote) return fail(std::move(remote.error()));

  Result<Decision> decision;
  {
    ProfileLock hold;
    decision = decide_and_store(store, config, version, *device_id, *keys, *remote, mode);
  }
  if (!decision) return fail(std::move(decision.error()));
  if (decision->upload) {
    auto pushed = profile_push(config, keys->token, decision->upload->updated_at, decision->upload->blob);
    if (!pushed && decision->push_failure_counts) return fail(std::move(pushed.error()));
  }
  return decision->outcome;
}

}  // namespace tarvion
