#include "sync/sync_commands.hpp"

#include "base/json_write.hpp"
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

std::unexpected<std::string> refuse(const CoreError& e) { return std::unexpected(core_error_display(e)); }
std::unexpected<std::string> refuse(std::string_view text) { return std::unexpected(std::string(text)); }

std::string json_text(std::string_view s) {
  std::string out;
  json::write_string(out, s);
  return out;
}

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
    if (!*same) return fail(other_error(std::string(kSyncOff)));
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

CommandAnswer answer_run(const Result<std::string>& r) {
  if (!r) return refuse(r.error());
  return json_text(*r);
}

}  // namespace

std::string_view default_sync_url() { return TARVION_DEFAULT_SYNC_URL; }

Result<std::string> run_profile_sync(const Store& store, SyncConfig config) {
  SyncLock hold;
  // The caller read the configuration before it had the lock: a sync switched off or
  // set up anew meanwhile must not be switched back on with the old one.
  auto same = still_configured(store, config);
  if (!same) return fail(std::move(same.error()));
  if (!*same) return fail(other_error(std::string(kSyncOff)));
  return run_held(store, std::move(config));
}

Status forget_sync_password(std::string_view email) { return vault_remove(sync_password_key(email)); }

CommandAnswer sync_status(const Store& store) {
  auto cfg = load_sync_config(store);
  if (!cfg) return refuse(cfg.error());
  if (!*cfg) return std::string("null");
  return sync_config_to_json(**cfg);
}

CommandAnswer sync_setup(const Store& store, const json::Value& args) {
  auto email = json::arg<std::string>(args, "sync_setup", "email");
  if (!email) return std::unexpected(std::move(email.error()));
  auto password = json::arg<std::string>(args, "sync_setup", "password");
  if (!password) return std::unexpected(std::move(password.error()));
  auto url = json::arg<std::optional<std::string>>(args, "sync_setup", "url");
  if (!url) return std::unexpected(std::move(url.error()));
  auto device = json::arg<std::optional<std::string>>(args, "sync_setup", "device");
  if (!device) return std::unexpected(std::move(device.error()));

  SyncConfig cfg;
  // Stored as typed; blanks around it are trimmed where it is used.
  cfg.url = *url && !trim_white(**url).empty() ? **url : std::string(default_sync_url());
  cfg.email = normalized_sync_email(*email);
  cfg.device = device->value_or("");

  CommandAnswer answer;
  if (cfg.email.find('@') == std::string::npos) {
    answer = refuse(kSyncNeedEmail);
  } else if (utf8_prefix(*password, 7).size() == password->size()) {  // seven characters or fewer
    answer = refuse(kSyncShortPassword);
  } else if (auto base = sync_profile_url(cfg.url); !base) {
    // Refused before the password is stored or anything is sent.
    answer = refuse(base.error());
  } else {
    SyncLock hold;
    if (auto st = vault_set(sync_password_key(cfg.email), *password); !st) {
      answer = refuse(st.error());
    } else if (auto probe = profile_pull(store, cfg, "", PullMode::Join); !probe) {
      // The password stays for the next attempt; the setting keeps what it had. A copy
      // the server already holds was taken first: a new device joins the profile its
      // other devices share instead of replacing it with its own newer stamp.
      answer = refuse(probe.error());
    } else {
      answer = answer_run(run_held(store, std::move(cfg), true));
    }
  }
  wipe_secret(*password);
  return answer;
}

CommandAnswer sync_now(const Store& store) {
  auto cfg = load_sync_config(store);
  if (!cfg) return refuse(cfg.error());
  if (!*cfg) return refuse(kSyncOff);
  return answer_run(run_profile_sync(store, std::move(**cfg)));
}

CommandAnswer sync_off(const Store& store) {
  SyncLock hold;
  auto cfg = load_sync_config(store);
  if (!cfg) return refuse(cfg.error());
  if (*cfg) (void)forget_sync_password((*cfg)->email);
  // The server's copy stays for the other devices.
  if (auto st = device_setting_set(store, "sync", ""); !st) return refuse(st.error());
  return std::string("null");
}

CommandAnswer sync_delete(const Store& store) {
  SyncLock hold;
  auto cfg = load_sync_config(store);
  if (!cfg) return refuse(cfg.error());
  if (*cfg) {
    const SyncConfig& c = **cfg;
    auto password = vault_get(sync_password_key(c.email));
    if (!password) return refuse(kSyncNoPasswordDelete);
    auto keys = derive_sync_keys(c.email, *password);
    wipe_secret(*password);
    if (!keys) return refuse(keys.error());
    if (auto st = profile_remove(c, keys->token); !st) return refuse(st.error());
    if (auto st = forget_sync_password(c.email); !st) return refuse(st.error());
  }
  if (auto st = device_setting_set(store, "sync", ""); !st) return refuse(st.error());
  return std::string("null");
}

}  // namespace tarvion
