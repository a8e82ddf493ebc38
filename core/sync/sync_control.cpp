#include "sync/sync_control.hpp"

#include "base/time_util.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"
#include "store/device_settings.hpp"
#include "sync/profile_pull.hpp"
#include "sync/sync_keys.hpp"
#include "sync/sync_server.hpp"
#include "vault/vault.hpp"

#ifndef TARVION_DEFAULT_SYNC_URL
#define TARVION_DEFAULT_SYNC_URL "https://sync.tarvion.sk"
#endif

namespace tarvion {
namespace {

std::unexpected<CoreError> refuse(ErrorId id) { return fail(filled_error(CoreErrorKind::Other, id)); }

std::string_view outcome_text(PullOutcome o) {
  switch (o) {
    case PullOutcome::Downloaded: return "stiahnuté zo servera";
    case PullOutcome::Uploaded: return "odoslané na server";
    case PullOutcome::Same: break;
  }
  return "rovnaké";
}

bool same_sync(const SyncConfig& a, const SyncConfig& b) {
  return a.url == b.url && a.email == b.email && a.device == b.device;
}

// The stored configuration is still `config` (not switched off or set up anew).
Result<bool> still_configured(const Store& store, const SyncConfig& config) {
  auto stored = load_sync_config(store);
  if (!stored) return fail(std::move(stored.error()));
  return *stored && same_sync(**stored, config);
}

// run_profile_sync with the SyncLock already held. `fresh`: the configuration of a
// sync_setup, stored by this run for the first time; otherwise the run records its
// outcome only into the configuration it ran with, never into one that replaced it.
Result<std::string> run_held(const Store& store, SyncConfig config, bool fresh = false) {
  auto outcome = profile_pull(store, config, kSyncAppVersion);
  if (!fresh) {
    auto same = still_configured(store, config);
    if (!same) return fail(std::move(same.error()));
    if (!*same) return fail(filled_error(CoreErrorKind::Other, ErrorId::SyncOff));
  }
  config.last_sync = rfc3339_now();
  config.last_result =
      outcome ? std::string(outcome_text(*outcome)) : "chyba: " + core_error_display(outcome.error());
  config.last_failed = !outcome;
  // A failed run is recorded too; only a failure to record loses the outcome.
  if (auto st = device_setting_set(store, "sync", sync_config_to_json(config)); !st) return fail(std::move(st.error()));
  if (!outcome) return fail(std::move(outcome.error()));
  return config.last_result;
}

}  // namespace

std::string_view default_sync_url() { return TARVION_DEFAULT_SYNC_URL; }

Result<std::string> run_profile_sync(const Store& store, SyncConfig config) {
  SyncLock hold;
  // The caller read the configuration before it had the lock: a sync switched off or
  // set up anew meanwhile must not be switched back on with the old one.
  auto same = still_configured(store, config);
  if (!same) return fail(std::move(same.error()));
  if (!*same) return fail(filled_error(CoreErrorKind::Other, ErrorId::SyncOff));
  return run_held(store, std::move(config));
}

Status forget_sync_password(std::string_view email) { return vault_remove(sync_password_key(email)); }

Result<std::string> sync_setup(const Store& store, SyncSetup setup) {
  SyncConfig cfg;
  // Stored as typed; blanks around it are trimmed where it is used.
  cfg.url = setup.url && !trim_white(*setup.url).empty() ? *setup.url : std::string(default_sync_url());
  cfg.email = normalized_sync_email(setup.email);
  cfg.device = setup.device.value_or("");
  std::string& password = setup.password;

  Result<std::string> answer;
  if (cfg.email.find('@') == std::string::npos) {
    answer = refuse(ErrorId::SyncNeedEmail);
  } else if (utf8_prefix(password, 7).size() == password.size()) {  // seven characters or fewer
    answer = refuse(ErrorId::SyncShortPassword);
  } else if (auto base = sync_profile_url(cfg.url); !base) {
    // Refused before the password is stored or anything is sent.
    answer = fail(std::move(base.error()));
  } else {
    SyncLock hold;
    if (auto st = vault_set(sync_password_key(cfg.email), password); !st) {
      answer = fail(std::move(st.error()));
    } else if (auto probe = profile_pull(store, cfg, "", PullMode::Join); !probe) {
      // The password stays for the next attempt; the setting keeps what it had. A copy
      // the server already holds was taken first: a new device joins the profile its
      // other devices share instead of replacing it with its own newer stamp.
      answer = fail(std::move(probe.error()));
    } else {
      answer = run_held(store, std::move(cfg), true);
    }
  }
  wipe_secret(password);
  return answer;
}

Result<std::string> sync_now(const Store& store) {
  auto cfg = load_sync_config(store);
  if (!cfg) return fail(std::move(cfg.error()));
  if (!*cfg) return refuse(ErrorId::SyncOff);
  return run_profile_sync(store, std::move(**cfg));
}

Status sync_off(const Store& store) {
  SyncLock hold;
  auto cfg = load_sync_config(store);
  if (!cfg) return fail(std::move(cfg.error()));
  if (*cfg) (void)forget_sync_password((*cfg)->email);
  // The server's copy stays for the other devices.
  return device_setting_set(store, "sync", "");
}

Status sync_delete(const Store& store) {
  SyncLock hold;
  auto cfg = load_sync_config(store);
  if (!cfg) return fail(std::move(cfg.error()));
  if (*cfg) {
    const SyncConfig& c = **cfg;
    auto password = vault_get(sync_password_key(c.email));
    if (!password) return refuse(ErrorId::SyncNoPasswordDelete);
    auto keys = derive_sync_keys(c.email, *password);
    wipe_secret(*password);
    if (!keys) return fail(std::move(keys.error()));
    if (auto st = profile_remove(c, keys->token); !st) return st;
    if (auto st = forget_sync_password(c.email); !st) return st;
  }
  return device_setting_set(store, "sync", "");
}

}  // namespace tarvion
