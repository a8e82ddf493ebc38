#include "dav/dav_setup.hpp"

#include <algorithm>
#include <optional>
#include <chrono>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "dav/address_book_sync.hpp"
#include "dav/dav_address.hpp"
#include "dav/dav_discovery.hpp"
#include "profile/profile_store.hpp"
#include "store/store_contacts.hpp"
#include "vault/vault.hpp"

namespace tarvion {
namespace {

void take_userinfo(std::string& url, DavInput& in) {
  auto info = userinfo_of(url);
  if (!info) return;
  url = without_userinfo(url);
  if (in.username.empty()) in.username = info->user;
  if (in.password.empty() && info->password) in.password = *info->password;
}

Result<Profile> saved_then_loaded(const Store& store, const Status& saved) {
  if (!saved) return fail(saved.error());
  return load_profile(store);
}

// One account per server and user: the same user name, and an address of either kind on
// the same origin as one of the other's (a server that serves both kinds on one origin
// is one server, however its addresses are written).
bool same_server_and_user(const DavAccount& a, const DavAccount& b) {
  if (a.username != b.username) return false;
  for (const std::string* x : {&a.carddav_url, &a.caldav_url})
    for (const std::string* y : {&b.carddav_url, &b.caldav_url})
      if (!x->empty() && !y->empty() && same_dav_origin(*x, *y)) return true;
  return false;
}

// The collections found anew, each keeping the switch the user gave it before.
std::vector<Collection> with_old_switches(std::vector<Collection> found, const std::vector<Collection>& old) {
  for (Collection& c : found) {
    auto was = std::find_if(old.begin(), old.end(), [&](const Collection& o) { return o.href == c.href; });
    if (was != old.end()) c.enabled = was->enabled;
  }
  return found;
}

// Adding an account again updates it: its name, provider and colour as now typed, and each
// kind that was found again (a kind not found this time keeps what it had).
void update_account(DavAccount& kept, const DavAccount& added) {
  kept.name = added.name;
  kept.provider = added.provider;
  kept.color = added.color;
  if (!added.addressbooks.empty()) {
    kept.carddav_url = added.carddav_url;
    kept.addressbooks = with_old_switches(added.addressbooks, kept.addressbooks);
  }
  if (!added.calendars.empty()) {
    kept.caldav_url = added.caldav_url;
    kept.calendars = with_old_switches(added.calendars, kept.calendars);
  }
}

}  // namespace

Result<Profile> dav_add(const Store& store, DavInput in) {
  const DavPreset preset = dav_preset(in.provider);
  DavAccount account;
  account.carddav_url = dav_url_or_preset(in.carddav_url, preset.carddav_url);
  account.caldav_url = dav_url_or_preset(in.caldav_url, preset.caldav_url);
  if (account.carddav_url.empty() && account.caldav_url.empty())
    return fail(filled_error(CoreErrorKind::Other, ErrorId::DavNoUrl));
  take_userinfo(account.carddav_url, in);
  take_userinfo(account.caldav_url, in);
  account.name = in.name;
  account.provider = in.provider;
  account.username = in.username;
  account.color = in.color;

  // Discovery first: a password that the server refuses replaces nothing in the vault.
  std::vector<std::string> errors;
  std::optional<CoreError> first;
  auto discover = [&](std::string_view kind, const std::string& url, std::vector<Collection>& into,
                      std::string_view label) {
    if (url.empty()) return;
    auto found = dav_discover(kind, url, in.username, in.password);
    if (found) {
      into = std::move(*found);
      return;
    }
    errors.push_back(std::string(label) + core_error_display(found.error()));
    if (!first) first = std::move(found.error());
  };
  discover("carddav", account.carddav_url, account.addressbooks, "kontakty: ");
  discover("caldav", account.caldav_url, account.calendars, "kalendár: ");
  if (account.addressbooks.empty() && account.calendars.empty())
    return fail(first ? joined_error(*first, join_texts(errors, " · "))
                      : filled_error(CoreErrorKind::Other, ErrorId::DavNothingFound, {"adresár ani kalendár"}));

  // The same server and user already added: that account is updated, under its id, so its
  // password (which may have changed on the server) and its contacts stay one.
  auto before = load_profile(store);
  if (!before) return fail(std::move(before.error()));
  auto same = std::find_if(before->dav.begin(), before->dav.end(),
                           [&](const DavAccount& a) { return same_server_and_user(a, account); });
  account.id = same != before->dav.end() ? same->id : dav_account_id(std::chrono::system_clock::now());
  if (auto st = vault_set(dav_key(account.id), in.password); !st) return fail(st.error());
  return saved_then_loaded(store, update_profile(store, [&](Profile& p) -> Result<bool> {
                             auto kept = std::find_if(p.dav.begin(), p.dav.end(),
                                                      [&](const DavAccount& a) { return a.id == account.id; });
                             if (kept != p.dav.end()) update_account(*kept, account);
                             else p.dav.push_back(account);
                             return true;
                           }));
}

Result<Profile> dav_toggle(const Store& store, std::string_view id, std::string_view kind, std::string_view href,
                           bool enabled) {
  if (kind != "carddav" && kind != "caldav") return fail(filled_error(CoreErrorKind::Other, ErrorId::DavUnknownKind));
  return saved_then_loaded(store, update_profile(store, [&](Profile& p) -> Result<bool> {
    auto account = std::find_if(p.dav.begin(), p.dav.end(), [&](const DavAccount& a) { return a.id == id; });
    if (account == p.dav.end()) return fail(filled_error(CoreErrorKind::Other, ErrorId::AccountMissing));
    auto& list = kind == "carddav" ? account->addressbooks : account->calendars;
    auto c = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.href == href; });
    if (c == list.end()) return fail(filled_error(CoreErrorKind::Other, ErrorId::DavNoCollection));
    c->enabled = enabled;
    return true;
  }));
}

Result<Profile> dav_remove(const Store& store, std::string_view id) {
  auto saved = update_profile(store, [&](Profile& p) -> Result<bool> {
    auto gone = std::erase_if(p.dav, [&](const DavAccount& a) { return a.id == id; });
    if (gone == 0) return fail(filled_error(CoreErrorKind::Other, ErrorId::AccountMissing));
    (void)replace_contacts(store, dav_key(id), {});
    return true;
  });
  if (!saved) return fail(saved.error());
  (void)vault_remove(dav_key(id));
  return load_profile(store);
}

}  // namespace tarvion
