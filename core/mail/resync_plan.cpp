#include "mail/resync_plan.hpp"

#include <algorithm>

namespace tarvion {

ResyncPlan plan_resync(const CachedFolder& cached, const imap::MailboxState& box, bool qresync, uint32_t limit,
                       uint32_t days, bool can_stream) {
  ResyncPlan plan;
  if (qresync) plan.keep_modseq = box.highest_modseq;
  if (limit == 0) return plan;
  if (box.exists == 0) {
    plan.whole_folder = true;  // an empty folder: nothing of it is left
    return plan;
  }
  plan.by_date = days != 0;
  plan.whole_folder = days == 0 && box.exists <= limit;
  const uint32_t validity = box.uid_validity.value_or(0);
  const bool same_validity = validity != 0 && cached.uid_validity == validity;
  // Every UID a folder holds is below its UIDNEXT: a cached one at or above it is of
  // another folder that had the same name and UIDVALIDITY.
  plan.made_anew = same_validity && box.uid_next &&
                   std::any_of(cached.uids.begin(), cached.uids.end(), [&](uint32_t u) { return u >= *box.uid_next; });
  const bool trusted = same_validity && !cached.uids.empty() && !plan.made_anew;
  if (!trusted) {
    plan.ask = ResyncPlan::Ask::Headers;
    // A cache with nothing of the folder, or nothing but rows of this UIDVALIDITY, loses
    // nothing it stores now when the validity is kept after the FETCH.
    plan.stream = can_stream && cached.uids.empty() && (cached.uid_validity == 0 || cached.uid_validity == validity);
    // Rows the cache held under no trusted UIDVALIDITY were not asked about: the next
    // sync asks about all of them again rather than only about changes.
    if (!cached.uids.empty()) plan.keep_modseq.reset();
    return plan;
  }
  plan.ask = ResyncPlan::Ask::FlagsFirst;
  // Changes since a mod-sequence only when both ends have one (NOMODSEQ, or a session
  // without QRESYNC, has none), the server's has not fallen below the cache's, and the
  // server has not refused CHANGEDSINCE before.
  if (plan.keep_modseq && cached.highest_modseq != 0 && *plan.keep_modseq >= cached.highest_modseq &&
      !cached.changedsince_refused)
    plan.changed_since = cached.highest_modseq;
  return plan;
}

}  // namespace tarvion
