// What a re-sync of one folder asks the server, decided before anything past the SELECT
// is asked: from what the cache holds, what the SELECT answered, whether the session has
// QRESYNC, the page and the date window. Nothing here talks to a server; the re-sync
// (session_resync_headers) carries the plan out and sorts the UIDs the server lists.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>

#include "tarvion/imap/records.hpp"

namespace tarvion {

// What the cache holds of a folder: the UIDVALIDITY its rows were fetched under (0 when
// none is kept: then nothing of it is trusted) and their UIDs.
// `highest_modseq`: the server's HIGHESTMODSEQ when these rows were last brought up to
// date, 0 when none is known.
// `changedsince_refused`: the server refused CHANGEDSINCE before; it is not asked again.
struct CachedFolder {
  uint32_t uid_validity = 0;
  std::unordered_set<uint32_t> uids;
  uint64_t highest_modseq = 0;
  bool changedsince_refused = false;
};

struct ResyncPlan {
  enum class Ask {
    Nothing,     // no page asked for, or an empty folder
    Headers,     // every header of the window: nothing cached is trusted
    FlagsFirst,  // the window's flags, then the headers of the UIDs the cache lacks
  };
  Ask ask = Ask::Nothing;
  // The window is the newest `limit` by sequence number (days 0), else a SINCE search.
  bool by_date = false;
  // The cached rows name other messages though the UIDVALIDITY is the one kept: a UIDNEXT
  // at or below a cached UID, as a folder made again under the same UIDVALIDITY gives.
  bool made_anew = false;
  // The headers go to the caller's sink as they arrive: the cache holds nothing of the
  // folder that the UIDVALIDITY kept after the FETCH would leave wrong.
  bool stream = false;
  // The rows below the window are asked only what changed since this mod-sequence.
  std::optional<uint64_t> changed_since;
  // The window takes in every message of the folder.
  bool whole_folder = false;
  // The HIGHESTMODSEQ the cache may keep for the next sync; none when this sync does not
  // bring every cached row up to it.
  std::optional<uint64_t> keep_modseq;
};

// `can_stream`: the caller gave a sink for the fresh rows.
ResyncPlan plan_resync(const CachedFolder& cached, const imap::MailboxState& box, bool qresync, uint32_t limit,
                       uint32_t days, bool can_stream);

}  // namespace tarvion
