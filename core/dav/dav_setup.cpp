#include "dav/dav_setup.hpp"

#include <algorithm>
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

constexpr std::string_view kNoUrl = "zadaj adresu CardDAV alebo CalDAV servera";
constexpr std::string_view kNoCollection = "adresár ani kalendár s touto adresou v účte nie je";
constexpr std::string_view kUnknownKind = "neznámy druh zbierky (carddav alebo caldav)";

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

}  // namespace

Result<Profile> dav_add(const Store& store, DavInput in) {
  const DavPreset preset = dav_preset(in.provider);
  DavAccount account;
  account.carddav_url = dav_url_or_preset(in.carddav_url, preset.carddav_url);
  account.caldav_url = dav_url_or_preset(in.caldav_url, preset.caldav_url);
  if (account.carddav_url.empty() && account.caldav_url.empty()) return fail(other_error(std::string(kNoUrl)));
  take_userinfo(account.carddav_url, in);
  take_userinfo(account.caldav_url, in);
  account.id = dav_account_id(std::chrono::system_clock::now());
  account.name = in.name;
  account.provider = in.provider;
  account.username = in.username;
  account.color = in.color;
  const std::string key = dav_key(account.id);
  if (auto st = vault_set(key, in.password); !st) return fail(st.error());

  std::vector<std::string> errors;
  auto discover = [&](std::string_view kind, const std::string& url, std::vector<Collection>& into,
                      std::string_view label) {
    if (url.empty()) return;
    auto found = dav_discover(kind, url, in.username, in.password);
    if (found) into = std::move(*found);
    else errors.push_back(std::string(label) + core_error_display(found.error()));
  };
  discover("carddav", account.carddav_url, account.addressbooks, "kontakty: ");
  discover("caldav", account.caldav_url, account.calendars, "kalendár: ");
  if (account.addressbooks.empty() && account.calendars.empty()) {
    (void)vault_remove(key);
    return fail(other_error(join_texts(errors, " · ")));
  }
  return saved_then_loaded(store, update_profile(store, [&](Profile& p) -> Result<bool> {
                             p.dav.push_back(account);
                             return true;
                           }));
}

Result<Profile> dav_toggle(const Store& store, std::string_view id, std::string_view kind, std::string_view href,
                           bool enabled) {
  if (kind != "carddav" && kind != "caldav") return fail(other_error(std::string(kUnknownKind)));
  return saved_then_loaded(store, update_profile(store, [&](Profile& p) -> Result<bool> {
    auto account = std::find_if(p.dav.begin(), p.dav.end(), [&](const DavAccount& a) { return a.id == id; });
    if (account == p.dav.end()) return fail(other_error(std::string(kNoDavAccount)));
    auto& list = kind == "carddav" ? account->addressbooks : account->calendars;
    auto c = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.href == href; });
    if (c == list.end()) return fail(other_error(std::string(kNoCollection)));
    c->enabled = enabled;
    return true;
  }));
}

Result<Profile> dav_remove(const Store& store, std::string_view id) {
  auto saved = update_profile(store, [&](Profile& p) -> Result<bool> {
    auto gone = std::erase_if(p.dav, [&](const DavAccount& a) { return a.id == id; });
    if (gone == 0) return fail(other_error(std::string(kNoDavAccount)));
    (void)replace_contacts(store, dav_key(id), {});
    return true;
  });
  if (!saved) return fail(saved.error());
  (void)vault_remove(dav_key(id));
  return load_profile(store);
}

}  // namespace tarvion
