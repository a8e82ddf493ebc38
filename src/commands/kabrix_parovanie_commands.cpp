// Pairing with the companion platform, unpairing, the switch of its features, and the
// connection status. The token lives only in this device's vault, filed under the
// address the user typed; the settings document records the instance the platform named.
#include <string>

#include "app.hpp"
#include "base/time_util.hpp"
#include "commands/commands.hpp"
#include "commands/kabrix_notifikacie.hpp"
#include "commands/kabrix_lokalne.hpp"
#include "base/json_write.hpp"
#include "commands/mailbox_answer.hpp"
#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_parovanie_api.hpp"
#include "profile/profile_store.hpp"
#include "store/device_settings.hpp"
#include "store/store_contacts.hpp"
#include "vault/vault.hpp"

namespace tarvion::app {
namespace {

Answer pair(const Store& store, const std::string& url, const std::string& kod, const std::string& zariadenie) {
  auto base = check_kabrix_url(url);
  if (!base) return failed(base.error());
  auto before = load_profile(store);
  if (!before) return failed(before.error());
  auto reply = kabrix_pair(*base, kod, zariadenie);
  if (!reply) return failed(reply.error());
  // A pairing under another address replaces the earlier one: its token must not stay
  // behind under the old address, where no unpairing would look for it any more.
  forget_pairing_tokens(store, before->kabrix.url);
  if (auto st = vault_set("kabrix:" + *base, reply->token); !st) return failed(st.error());
  // Only the address the tokens of Google accounts fall back to; the pairing stands without it.
  const std::string instance = without_trailing_slashes(reply->instancia.url);
  (void)vault_set("kabrix_url", instance);
  // Remembered so that unpairing finds the token also when the instance names another address.
  (void)device_setting_set(store, kKabrixTokenUrlSetting, *base);

  bool other_instance = false;
  auto st = update_profile(store, [&](Profile& p) -> Result<bool> {
    const bool paired_before = !p.kabrix.url.empty();
    other_instance = p.kabrix.url != instance;
    KabrixNastavenie k;
    k.url = instance;
    k.nazov = reply->instancia.nazov;
    k.pouzivatel = reply->pouzivatel.email;
    k.sparovane_at = rfc3339_now();
    k.firmy = paired_before ? p.kabrix.firmy : std::vector<int64_t>{};
    k.posta = paired_before && p.kabrix.posta;
    k.posta_ucty = paired_before ? p.kabrix.posta_ucty : std::vector<int64_t>{};
    k.google_kontakty = paired_before ? p.kabrix.google_kontakty : true;
    k.pouzivam = true;
    p.kabrix = std::move(k);
    return true;
  });
  if (!st) return failed(st.error());
  // Another instance numbers its notifications anew: an old watermark would hide them.
  if (other_instance) {
    if (auto reset = device_setting_set(store, kKabrixNotifSetting, ""); !reset) return failed(reset.error());
  }
  return stored_profile_answer(store);
}

Answer unpair(const Store& store) {
  auto st = update_profile(store, [&](Profile& p) -> Result<bool> {
    forget_pairing_tokens(store, p.kabrix.url);
    reset_kabrix_settings(p);
    drop_kabrix_signatures(p);
    return true;
  });
  if (!st) return failed(st.error());
  return stored_profile_answer(store);
}

Answer switch_features(const Store& store, bool on) {
  auto st = update_profile(store, [&](Profile& p) -> Result<bool> {
    if (on) {
      p.kabrix.pouzivam = true;
      return true;
    }
    forget_pairing_tokens(store, p.kabrix.url);
    reset_kabrix_settings(p);
    drop_kabrix_signatures(p);
    (void)replace_contacts(store, "kabrix", {});
    return true;
  });
  if (!st) return failed(st.error());
  return stored_profile_answer(store);
}

Answer status(const Store& store) {
  auto p = load_profile(store);
  if (!p) return failed(p.error());
  return value_answer(kabrix_identity(p->kabrix.url));
}

}  // namespace

void register_kabrix_pairing_commands(CommandTable& t) {
  t.add("kabrix_sparovat", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto url = inv.args.required<std::string>("url");
    if (!url) return std::unexpected(url.error());
    auto kod = inv.args.required<std::string>("kod");
    if (!kod) return std::unexpected(kod.error());
    auto zariadenie = inv.args.required<std::string>("zariadenie");
    if (!zariadenie) return std::unexpected(zariadenie.error());
    return pair(store, *url, *kod, *zariadenie);
  }));
  t.add("kabrix_odpojit", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return unpair(store);
  }));
  t.add("kabrix_pouzivam", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto zapnut = inv.args.required<bool>("zapnut");
    if (!zapnut) return std::unexpected(zapnut.error());
    return switch_features(store, *zapnut);
  }));
  t.add("kabrix_stav", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return status(store);
  }));
}

}  // namespace tarvion::app
