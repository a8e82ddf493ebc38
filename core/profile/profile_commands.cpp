#include "profile/profile_commands.hpp"

#include "profile/profile_store.hpp"

namespace tarvion {

CommandAnswer get_profile(const Store& store) {
  auto p = load_profile(store);
  if (!p) return std::unexpected(core_error_display(p.error()));
  return serialize_profile_response(std::move(*p));
}

CommandAnswer set_profile(const Store& store, const json::Value& args, const SyncRunner& sync) {
  auto p = json::arg<Profile>(args, "set_profile", "profile");
  if (!p) return std::unexpected(std::move(p.error()));
  return set_profile_document(store, *p, sync);
}

CommandAnswer set_profile_document(const Store& store, const Profile& p, const SyncRunner& sync) {
  {
    // Waits for a running back-end sequence or exchange with the sync server instead of
    // interleaving with it; the front end's copy then replaces the whole document, as a
    // save from it always does.
    // The snoozes are the back end's: the front end's copy may predate a snooze recorded
    // or removed since it loaded, so the stored list stays (an unreadable stored
    // document has none to keep and takes the front end's).
    SyncLock exchange;
    ProfileLock hold;
    Profile merged = p;
    if (auto stored = load_profile(store)) merged.snoozes = std::move(stored->snoozes);
    if (auto saved = save_profile(store, merged); !saved) return std::unexpected(core_error_display(saved.error()));
  }
  if (sync) {
    auto cfg = load_sync_config(store);
    if (cfg && *cfg) (void)sync(store, std::move(**cfg));
  }
  return get_profile(store);
}

}  // namespace tarvion
