// Credential entries on the Secret Service (gnome-keyring, KeePassXC, ...) through
// libsecret. An entry is the item whose attributes "service" and "username" equal the
// entry's names; new items go into the default collection (the login keyring). Items are
// matched on those two attributes only, not on a schema name, so entries planted by other
// tools with the same attributes (secret-tool) are found as well.
//
// Failure mapping: no matching item is "no entry" (also for delete); more than one is
// "ambiguous"; an unreachable or locked service is "no access"; anything else the service
// reports is a platform failure.
#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "base/utf8.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

const SecretSchema* credential_schema() {
  static const SecretSchema schema = {
      "sk.tarvion.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"username", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
  };
  return &schema;
}

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct ObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
struct HashUnref {
  void operator()(GHashTable* h) const { g_hash_table_unref(h); }
};
struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
struct ItemListFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using HashPtr = std::unique_ptr<GHashTable, HashUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

// Errors that mean the service cannot be reached or will not let us in at all.
bool is_access_error(const GError* e) {
  if (e->domain == SECRET_ERROR) return e->code == SECRET_ERROR_IS_LOCKED;
  if (e->domain == G_IO_ERROR) {
    return e->code == G_IO_ERROR_CLOSED || e->code == G_IO_ERROR_CANCELLED || e->code == G_IO_ERROR_NOT_FOUND ||
           e->code == G_IO_ERROR_PERMISSION_DENIED;
  }
  if (e->domain == G_DBUS_ERROR) {
    switch (e->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_ACCESS_DENIED:
      case G_DBUS_ERROR_AUTH_FAILED:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        return true;
      default:
        return false;
    }
  }
  return false;
}

CredentialError from_gerror(GError* raw) {
  ErrorPtr e(raw);
  if (!e) return credential_platform_failure("unknown error");
  std::string text = e->message ? e->message : "unknown error";
  return is_access_error(e.get()) ? credential_no_access(text) : credential_platform_failure(text);
}

CredResult<ServicePtr> connect() {
  GError* err = nullptr;
  SecretService* svc = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &err);
  if (!svc) {
    ErrorPtr e(err);
    return std::unexpected(credential_no_access(e && e->message ? e->message : "no Secret Service"));
  }
  return ServicePtr(svc);
}

HashPtr attributes(const std::string& service, const std::string& user) {
  // The table borrows the strings; it never outlives the call that made it.
  HashPtr h(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(h.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  g_hash_table_insert(h.get(), const_cast<char*>("username"), const_cast<char*>(user.c_str()));
  return h;
}

struct Matches {
  ServicePtr service;
  ItemList items;
  size_t count = 0;
};

CredResult<Matches> find(const std::string& service, const std::string& user, bool load_secrets) {
  auto svc = connect();
  if (!svc) return std::unexpected(svc.error());
  auto attrs = attributes(service, user);
  int flags = SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK;
  if (load_secrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
  GError* err = nullptr;
  GList* items = secret_service_search_sync(svc->get(), credential_schema(), attrs.get(),
                                            static_cast<SecretSearchFlags>(flags), nullptr, &err);
  if (err) {
    g_list_free_full(items, g_object_unref);
    return std::unexpected(from_gerror(err));
  }
  Matches m{std::move(*svc), ItemList(items), g_list_length(items)};
  return m;
}

CredentialError ambiguous(const Matches& m) {
  std::string list;
  for (GList* l = m.items.get(); l; l = l->next) {
    if (!list.empty()) list += ", ";
    list += g_dbus_proxy_get_object_path(G_DBUS_PROXY(l->data));
  }
  return credential_ambiguous(m.count, list);
}

CredResult<SecretItem*> the_one(const Matches& m) {
  if (m.count == 0) return std::unexpected(credential_no_entry());
  if (m.count > 1) return std::unexpected(ambiguous(m));
  auto* item = SECRET_ITEM(m.items->data);
  if (secret_item_get_locked(item)) return std::unexpected(credential_no_access("the keyring is locked"));
  return item;
}

class SecretServiceBackend final : public CredentialBackend {
 public:
  CredResult<std::string> read(const std::string& service, const std::string& user) override {
    auto m = find(service, user, true);
    if (!m) return std::unexpected(m.error());
    auto item = the_one(*m);
    if (!item) return std::unexpected(item.error());
    ValuePtr value(secret_item_get_secret(*item));
    if (!value) return std::unexpected(credential_platform_failure("the secret could not be loaded"));
    gsize len = 0;
    const gchar* bytes = secret_value_get(value.get(), &len);
    std::string text(bytes ? bytes : "", bytes ? len : 0);
    if (!utf8_valid(text)) return std::unexpected(credential_bad_encoding());
    return text;
  }

  CredResult<void> write(const std::string& service, const std::string& user, const std::string& secret) override {
    auto m = find(service, user, false);
    if (!m) return std::unexpected(m.error());
    if (m->count > 1) return std::unexpected(ambiguous(*m));
    ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    GError* err = nullptr;
    if (m->count == 1) {
      auto item = the_one(*m);
      if (!item) return std::unexpected(item.error());
      if (!secret_item_set_secret_sync(*item, value.get(), nullptr, &err)) return std::unexpected(from_gerror(err));
      return {};
    }
    auto attrs = attributes(service, user);
    std::string label = "Tarvion: " + user;
    if (!secret_service_store_sync(m->service.get(), credential_schema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                                   label.c_str(), value.get(), nullptr, &err)) {
      return std::unexpected(from_gerror(err));
    }
    return {};
  }

  CredResult<void> remove(const std::string& service, const std::string& user) override {
    auto m = find(service, user, false);
    if (!m) return std::unexpected(m.error());
    auto item = the_one(*m);
    if (!item) return std::unexpected(item.error());
    GError* err = nullptr;
    if (!secret_item_delete_sync(*item, nullptr, &err)) return std::unexpected(from_gerror(err));
    return {};
  }
};

}  // namespace

std::shared_ptr<CredentialBackend> make_secret_service_backend() { return std::make_shared<SecretServiceBackend>(); }

}  // namespace tarvion
