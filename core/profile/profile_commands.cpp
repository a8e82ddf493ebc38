/*
 * Answers the front end's reads and saves of the settings document with JSON or error text. A save
 * checks its arguments, merges the named members into the stored document under both locks and
 * saves it, then lets the locks go before an optional sync exchange. The reply is loaded from the
 * store again, so it shows what that exchange left there.
 */
#include "profile/profile_commands.hpp"

#include <optional>

#include "profile/profile_members.hpp"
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
  auto names = json::arg<std::optional<std::vector<std::string>>>(args, "set_profile", "zmenene");
  if (!names) return std::unexpected(std::move(names.error()));
  // An absent list means every front-end member. An empty list is different: it copies nothing,
  // yet a save still follows.
  if (!*names) return set_profile_members(store, *p, front_end_members(), sync);
  if (auto bad = unknown_member(**names)) return std::unexpected("neznáma časť profilu: " + *bad);
  return set_profile_members(store, *p, **names, sync);
}

CommandAnswer set_profile_document(const Store& store, const Profile& p, const SyncRunner& sync) {
  return set_profile_members(store, p, front_end_members(), sync);
}

CommandAnswer set_profile_members(const Store& store, const Profile& p, const std::vector<std::string>& members,
                                  const SyncRunner& sync) {
  {
    // Waits for a running back-end sequence or exchange with the sync server instead of
    // interleaving with it.
    SyncLock exchange;
    ProfileLock hold;
    // Loaded only once both locks are held; a copy read earlier could overwrite what another
    // writer saved in between.
    auto stored = load_profile(store);
    Profile merged = stored ? std::move(*stored) : p;
    if (stored) (void)take_members(merged, p, members);
    if (auto saved = save_profile(store, merged); !saved) return std::unexpected(core_error_display(saved.error()));
  }
  if (sync) {
    auto cfg = load_sync_config(store);
    // Without a readable configuration the exchange is skipped, and the save above stands.
    if (cfg && *cfg) (void)sync(store, std::move(**cfg));
  }
  return get_profile(store);
}

}  // namespace tarvion
