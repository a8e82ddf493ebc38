// Credential entries on the Secret Service (gnome-keyring, KeePassXC, ...) through
// libsecret. An entry is the item whose attributes "service" and "username" equal the
// entry's names; new items go into the default collection (the login keyring). Items are
// matched on those two attributes only, not on a schema name, so entries planted by other
// tools with the same attributes (secret-tool) are found as well.
//
// Failure mapping: no matching item is "no entry" (also for delete); more than one is
// "ambiguous"; an unreachable or locked service is "no access"; anything else the service
// reports is a platform failure. A call that has no answer by its deadline is cancelled and
// "silent": a service can hold the bus name and never answer.
#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/utf8.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

// Static because callers get a pointer to it. The two names must stay equal to the keys that
// attributes() inserts, or searches and stores would no longer fit the schema.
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
// Frees the list nodes and drops the reference held on each item, so an item pointer taken from
// the list is valid only as long as the list.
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
  // Error codes have a meaning only within their domain, so the domain is compared first. Of
  // libsecret's own errors only "locked" counts as no access.
  if (e->domain == SECRET_ERROR) return e->code == SECRET_ERROR_IS_LOCKED;
  if (e->domain == G_IO_ERROR) {
    // A cancelled call lands here too, but when the deadline caused it, bounded() replaces this
    // result with "silent".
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

// Takes ownership of the error and frees it on return, so the message is copied first. A null
// error becomes a platform failure.
CredentialError from_gerror(GError* raw) {
  ErrorPtr e(raw);
  if (!e) return credential_platform_failure("unknown error");
  std::string text = e->message ? e->message : "unknown error";
  return is_access_error(e.get()) ? credential_no_access(text) : credential_platform_failure(text);
}

// Every failure here is "no access", whatever its domain, since without a connection no entry can
// be reached. The session is opened at once because secrets are transferred through it.
CredResult<ServicePtr> connect(GCancellable* cancel) {
  GError* err = nullptr;
  SecretService* svc = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancel, &err);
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

// Owns the result of one search. The items must outlive any pointer the_one() returns, so callers
// keep this object until their last call on the item.
struct Matches {
  ServicePtr service;
  ItemList items;
  size_t count = 0;
};

CredResult<Matches> find(const std::string& service, const std::string& user, bool load_secrets, GCancellable* cancel) {
  auto svc = connect(cancel);
  if (!svc) return std::unexpected(svc.error());
  auto attrs = attributes(service, user);
  // Without SECRET_SEARCH_ALL libsecret returns at most one match, and duplicates would go
  // unnoticed. Unlocking may be refused by the user, so an item can still come back locked;
  // the_one() checks that.
  int flags = SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK;
  if (load_secrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
  GError* err = nullptr;
  GList* items = secret_service_search_sync(svc->get(), credential_schema(), attrs.get(),
                                            static_cast<SecretSearchFlags>(flags), cancel, &err);
  // The error decides, not the list: a null list is also the normal result when nothing matches.
  if (err) {
    g_list_free_full(items, g_object_unref);
    return std::unexpected(from_gerror(err));
  }
  Matches m{std::move(*svc), ItemList(items), g_list_length(items)};
  return m;
}

// Names the matching items by their D-Bus object paths, joined with ", ", so the message tells
// them apart without showing a secret.
CredentialError ambiguous(const Matches& m) {
  std::string list;
  for (GList* l = m.items.get(); l; l = l->next) {
    if (!list.empty()) list += ", ";
    list += g_dbus_proxy_get_object_path(G_DBUS_PROXY(l->data));
  }
  return credential_ambiguous(m.count, list);
}

// Returns a borrowed pointer into the list of `m`. The count is tested before the list is touched,
// because an empty list is a null pointer.
CredResult<SecretItem*> the_one(const Matches& m) {
  if (m.count == 0) return std::unexpected(credential_no_entry());
  if (m.count > 1) return std::unexpected(ambiguous(m));
  auto* item = SECRET_ITEM(m.items->data);
  if (secret_item_get_locked(item)) return std::unexpected(credential_no_access("the keyring is locked"));
  return item;
}

// Cancels the calls it is handed to once `after` has passed, unless it ended first.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds after) : timer_([this, after] { wait(after); }) {}
  ~Deadline() {
    {
      // The flag is set under the lock so the timer cannot miss it between testing the flag and
      // going to sleep. The join then ensures that the timer no longer uses the members when they
      // are destroyed.
      std::lock_guard lock(m_);
      over_ = true;
    }
    cv_.notify_one();
    timer_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancel_.get(); }
  bool fired() const { return fired_; }

 private:
  void wait(std::chrono::milliseconds after) {
    std::unique_lock lock(m_);
    // True means the call ended first. The predicate also covers spurious wake-ups and a
    // destructor that ran before this thread began to wait.
    if (cv_.wait_for(lock, after, [this] { return over_; })) return;
    // Set before the cancel, so a call that returns because of it finds fired() already true. In
    // the other order bounded() could report the cancellation as "no access".
    fired_ = true;
    g_cancellable_cancel(cancel_.get());
  }

  std::unique_ptr<GCancellable, ObjectUnref> cancel_{g_cancellable_new()};
  std::mutex m_;
  std::condition_variable cv_;
  bool over_ = false;
  std::atomic<bool> fired_ = false;
  std::thread timer_;  // last: it starts once everything it uses is made
};

// Each public method runs its *_now counterpart through bounded(), which supplies the cancellable
// and turns a missed deadline into "silent". The *_now methods connect and search afresh on each
// call and keep no state between calls.
class SecretServiceBackend final : public CredentialBackend {
 public:
  SecretServiceBackend(std::chrono::milliseconds deadline, std::chrono::milliseconds quiet_for)
      : deadline_(deadline), quiet_for_(quiet_for) {}

  CredResult<std::string> read(const std::string& service, const std::string& user) override {
    return bounded<std::string>([&](GCancellable* cancel) { return read_now(service, user, cancel); });
  }
  CredResult<void> write(const std::string& service, const std::string& user, const std::string& secret) override {
    return bounded<void>([&](GCancellable* cancel) { return write_now(service, user, secret, cancel); });
  }
  CredResult<void> remove(const std::string& service, const std::string& user) override {
    return bounded<void>([&](GCancellable* cancel) { return remove_now(service, user, cancel); });
  }

 private:
  // With a 4000 ms deadline and a quiet period of 30 s, a call begun at 0 s and cancelled at 4 s
  // makes calls fail at once until about 34 s; the next one after that tries the service again.
  // The mutex is not held while the service is asked, so calls from several threads run side by
  // side, each with its own deadline.
  template <class T, class F>
  CredResult<T> bounded(F call) {
    using Clock = std::chrono::steady_clock;
    {
      std::lock_guard lock(m_);
      if (Clock::now() < silent_until_) return std::unexpected(silent());
    }
    Deadline deadline(deadline_);
    CredResult<T> r = call(deadline.cancellable());
    // An answer that came just as the deadline passed still counts.
    if (!deadline.fired() || r) return r;
    // Reached when the deadline fired and the call failed, whatever error it gave. The quiet
    // period counts from now, not from the start of the call.
    std::lock_guard lock(m_);
    silent_until_ = Clock::now() + quiet_for_;
    return std::unexpected(silent());
  }
  CredentialError silent() const {
    return credential_silent("no answer within " + std::to_string(deadline_.count()) + " ms");
  }

  CredResult<std::string> read_now(const std::string& service, const std::string& user, GCancellable* cancel) {
    auto m = find(service, user, true, cancel);
    if (!m) return std::unexpected(m.error());
    auto item = the_one(*m);
    if (!item) return std::unexpected(item.error());
    // The search was asked to load secrets, so a null value here means that loading failed for
    // this item, not that the secret is empty.
    ValuePtr value(secret_item_get_secret(*item));
    if (!value) return std::unexpected(credential_platform_failure("the secret could not be loaded"));
    gsize len = 0;
    const gchar* bytes = secret_value_get(value.get(), &len);
    // Copied with its explicit length, so zero bytes inside the secret survive and the text
    // outlives `value`.
    std::string text(bytes ? bytes : "", bytes ? len : 0);
    if (!utf8_valid(text)) return std::unexpected(credential_bad_encoding());
    return text;
  }

  CredResult<void> write_now(const std::string& service, const std::string& user, const std::string& secret,
                             GCancellable* cancel) {
    auto m = find(service, user, false, cancel);
    if (!m) return std::unexpected(m.error());
    // Zero matches is no error for a write, so the_one() cannot judge the result yet; duplicates
    // are refused before anything is changed.
    if (m->count > 1) return std::unexpected(ambiguous(*m));
    ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    GError* err = nullptr;
    if (m->count == 1) {
      // The count is already known to be one, so what this adds is the check for a locked item.
      auto item = the_one(*m);
      if (!item) return std::unexpected(item.error());
      if (!secret_item_set_secret_sync(*item, value.get(), cancel, &err)) return std::unexpected(from_gerror(err));
      return {};
    }
    // No item exists yet, so one is created. The attributes are what later searches match; the
    // label is only for display in keyring tools.
    auto attrs = attributes(service, user);
    std::string label = "Tarvion: " + user;
    if (!secret_service_store_sync(m->service.get(), credential_schema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                                   label.c_str(), value.get(), cancel, &err)) {
      return std::unexpected(from_gerror(err));
    }
    return {};
  }

  CredResult<void> remove_now(const std::string& service, const std::string& user, GCancellable* cancel) {
    auto m = find(service, user, false, cancel);
    if (!m) return std::unexpected(m.error());
    // With no match or several, this returns before the delete, so an ambiguous name never removes
    // an item.
    auto item = the_one(*m);
    if (!item) return std::unexpected(item.error());
    GError* err = nullptr;
    if (!secret_item_delete_sync(*item, cancel, &err)) return std::unexpected(from_gerror(err));
    return {};
  }

  const std::chrono::milliseconds deadline_;
  const std::chrono::milliseconds quiet_for_;
  // Guards silent_until_ only, which all threads using this backend share.
  std::mutex m_;
  std::chrono::steady_clock::time_point silent_until_{};
};

}  // namespace

std::shared_ptr<CredentialBackend> make_secret_service_backend(std::chrono::milliseconds deadline,
                                                               std::chrono::milliseconds quiet_for) {
  // Does not contact the bus; the first read, write or remove does, so an absent service shows up
  // there as an error.
  return std::make_shared<SecretServiceBackend>(deadline, quiet_for);
}

}  // namespace tarvion
