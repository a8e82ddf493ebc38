#include "setup.hpp"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app.hpp"
#include "scheduler.hpp"
#include "base/paths.hpp"
#include "profile/profile_store.hpp"
#include "store/store.hpp"
#include "store/store_outbox.hpp"

namespace tarvion::app {

namespace {

// Days of cached bodies to keep, from the settings document; nullopt when it cannot be
// read (a damaged document keeps every body, silently).
std::optional<int64_t> body_retention_days(const Store& store) {
  auto p = load_profile(store);
  if (!p) return std::nullopt;
  return p->sync.cache_dni;
}

}  // namespace

std::filesystem::path resolve_data_directory() {
  if (auto d = data_directory()) return *d;
  const char* base = g_get_user_data_dir();
  if (base && *base) return std::filesystem::path(base) / kAppIdentifier;
  return ".";
}

std::expected<void, std::string> setup_app(App& app, const std::filesystem::path& data_dir) {
  auto store = open_store(data_dir / kDatabaseFile);
  if (!store) {
    // The window stays and says what happened; standard error gets the sentence and the
    // file, the debug form only when asked for.
    std::fprintf(stderr, "databáza sa nedá otvoriť: %s (%s)\n",
                 error_kind_text(core_error_id(store.error()), store.error().outside).c_str(),
                 (data_dir / kDatabaseFile).c_str());
    if (std::getenv("TARVION_DEBUG")) std::fprintf(stderr, "%s\n", core_error_debug(store.error()).c_str());
    app.start_failure = start_failure_of(store.error(), data_dir / kDatabaseFile);
    return {};
  }
  if (store->read_only())
    app.start_warning = ErrorId::DbOnReadOnlyMedia;
  else if (disk_nearly_full(data_dir))
    app.start_warning = ErrorId::DiskFull;
  // With the data directory's lock held, an outbox row still claimed was claimed by a process
  // that ended; without it the claim may be a running one's, and a released claim could send
  // its message twice.
  if (app.holds_data_dir) (void)outbox_release_claims(*store);
  if (auto days = body_retention_days(*store); days && *days > 0) prune_bodies(*store, *days);
  app.manage(AppState{*store});
  // The copy behind address completion is read now, on the pool, so that the first
  // keystroke in an address field (on the main thread) finds it made.
  const AppState* state = app.state();
  (void)app.pool.submit([state] { (void)state->contact_search->refresh(state->store); });
  // The window's first calls read the store beside each other once its page has loaded: their
  // connections are opened while it loads, not by those calls.
  (void)app.pool.submit([state] { state->store.open_reads(); });
  if (auto st = start_scheduler(app); !st) return std::unexpected(st.error().text);
  return {};
}

std::expected<void, std::string> setup_app(App& app) { return setup_app(app, resolve_data_directory()); }

}  // namespace tarvion::app
