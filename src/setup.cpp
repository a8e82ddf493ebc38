#include "setup.hpp"

#include <glib.h>

#include <cstdio>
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
    // The window stays and says what happened; standard error keeps the whole error.
    std::fprintf(stderr, "databáza sa nedá otvoriť: %s\n", core_error_debug(store.error()).c_str());
    app.start_failure = start_failure_of(store.error(), data_dir / kDatabaseFile);
    return {};
  }
  if (disk_nearly_full(data_dir)) app.start_warning = ErrorId::DiskFull;
  // The data directory is this process's alone by now: an outbox row still held was held by
  // a process that ended.
  (void)outbox_release_claims(*store);
  if (auto days = body_retention_days(*store); days && *days > 0) prune_bodies(*store, *days);
  app.manage(AppState{*store});
  // The copy behind address completion is read now, on the pool, so that the first
  // keystroke in an address field (on the main thread) finds it made.
  const AppState* state = app.state();
  (void)app.pool.submit([state] { (void)state->contact_search->refresh(state->store); });
  if (auto st = start_scheduler(app); !st) return std::unexpected(st.error().text);
  return {};
}

std::expected<void, std::string> setup_app(App& app) { return setup_app(app, resolve_data_directory()); }

}  // namespace tarvion::app
