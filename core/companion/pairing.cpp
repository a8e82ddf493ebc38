#include "companion/pairing.hpp"

#include <string>
#include <vector>

#include "base/time_util.hpp"
#include "companion/pairing_local.hpp"
#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_parovanie_api.hpp"
#include "profile/profile_store.hpp"
#include "store/device_settings.hpp"
#include "store/store_contacts.hpp"
#include "vault/vault.hpp"

namespace tarvion {

Result<Profile> pair_with_kabrix(const Store& store, std::string_view url, std::string_view kod,
                                 std::string_view zariadenie) {
  auto base = check_kabrix_url(url);
  if (!base) return fail(base.error());
  auto before = load_profile(store);
  if (!before) return fail(before.error());
  auto reply = kabrix_pair(*base, kod, zariadenie);
  if (!reply) return fail(reply.error());
  // Every later request carries the token in a header: one that would be empty there, or
  // end the header early, pairs nothing.
  if (!kabrix_token_usable(reply->token)) return fail(filled_error(CoreErrorKind::Other, ErrorId::KabrixBadToken));
  // The settings document records the instance the reply names and later requests go
  // there: it must be the one the code was typed for, not an address the answer chose.
  if (!names_the_typed_instance(*base, reply->instancia.url))
    return fail(filled_error(CoreErrorKind::Other, ErrorId::KabrixOtherInstance));
  // A pairing under another address replaces the earlier one: its token must not stay
  // behind under the old address, where no unpairing would look for it any more.
  forget_pairing_tokens(store, before->kabrix.url);
  if (auto st = vault_set("kabrix:" + *base, reply->token); !st) return fail(st.error());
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
  if (!st) return fail(st.error());
  // Another instance numbers its notifications anew: an old watermark would hide them.
  if (other_instance) {
    if (auto reset = device_setting_set(store, kKabrixNotifSetting, ""); !reset) return fail(reset.error());
  }
  return load_profile(store);
}

Result<Profile> unpair_kabrix(const Store& store) {
  auto st = update_profile(store, [&](Profile& p) -> Result<bool> {
    forget_pairing_tokens(store, p.kabrix.url);
    reset_kabrix_settings(p);
    drop_kabrix_signatures(p);
    return true;
  });
  if (!st) return fail(st.error());
  return load_profile(store);
}

Result<Profile> switch_kabrix_features(const Store& store, bool on) {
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
  if (!st) return fail(st.error());
  return load_profile(store);
}

Result<KabrixJa> paired_identity(const Store& store) {
  auto p = load_profile(store);
  if (!p) return std::unexpected(p.error());
  // No address yet is no pairing yet: said as such, not as an address that is wrong.
  if (p->kabrix.url.empty()) return std::unexpected(filled_error(CoreErrorKind::Other, ErrorId::KabrixNotPaired));
  return kabrix_identity(p->kabrix.url);
}

}  // namespace tarvion
