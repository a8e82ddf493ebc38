/*
 * Saves the front end's settings and answers the resulting document as a Profile, or an error.
 * Names are checked first, the merge and save run under both locks, and the optional exchange
 * follows once they are released. The final load picks up what is stored by then, and if it fails,
 * that failure is the answer even though the save went through.
 */
#include "profile/profile_save.hpp"

#include "profile/profile_members.hpp"
#include "profile/profile_store.hpp"

namespace tarvion {

Result<Profile> save_front_end_profile(const Store& store, const Profile& p,
                                       const std::optional<std::vector<std::string>>& changed,
                                       const SyncRunner& sync) {
  // Only an absent list selects every front-end member; a list that is present but empty passes
  // the name check and selects none.
  if (!changed) return set_profile_members(store, p, front_end_members(), sync);
  if (auto bad = unknown_member(*changed)) return fail(filled_error(CoreErrorKind::Other, ErrorId::ProfilePartUnknown, {*bad}));
  return set_profile_members(store, p, *changed, sync);
}

Result<Profile> set_profile_document(const Store& store, const Profile& p, const SyncRunner& sync) {
  return set_profile_members(store, p, front_end_members(), sync);
}

Result<Profile> set_profile_members(const Store& store, const Profile& p, const std::vector<std::string>& members,
                                    const SyncRunner& sync) {
  {
    // Waits for a running back-end sequence or exchange with the sync server instead of
    // interleaving with it.
    SyncLock exchange;
    ProfileLock hold;
    auto stored = load_profile(store);
    Profile merged = stored ? std::move(*stored) : p;
    // The answer is dropped because the save goes ahead even when no member differs.
    if (stored) (void)take_members(merged, p, members);
    if (auto saved = save_profile(store, merged); !saved) return fail(std::move(saved.error()));
  }
  if (sync) {
    auto cfg = load_sync_config(store);
    // The exchange needs both a configuration that could be read and one that is actually set.
    if (cfg && *cfg) (void)sync(store, std::move(**cfg));
  }
  return load_profile(store);
}

}  // namespace tarvion
