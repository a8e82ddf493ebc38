// Per cached folder what its rows were fetched under: the UIDVALIDITY (a new one means the
// folder was made anew) and the server's HIGHESTMODSEQ when the rows were last brought up
// to date (RFC 7162), so that the next sync asks only for what changed since. A new
// UIDVALIDITY clears the mod-sequence (keep_uid_validity). And whether the account's server
// refused to be asked that way (CHANGEDSINCE), though it enabled QRESYNC.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/core_error.hpp"
#include "store/store.hpp"

namespace tarvion {

// 0 for what is not kept. A mod-sequence of 0: the folder never synced with them, or its
// server stopped giving them; then nothing may be asked "since".
struct FolderState {
  uint32_t uid_validity = 0;
  uint64_t highest_modseq = 0;
  bool changedsince_refused = false;
};
Result<FolderState> kept_folder_state(const Store& store, std::string_view account_id, std::string_view folder);

// Keeps the mod-sequence for a folder whose UIDVALIDITY is kept; 0 forgets it. A folder
// with no UIDVALIDITY kept is left alone.
Status keep_highest_modseq(const Store& store, std::string_view account_id, std::string_view folder,
                           uint64_t highest_modseq);

// Marks every folder the cache keeps of the account: its server refused CHANGEDSINCE.
Status keep_changedsince_refused(const Store& store, std::string_view account_id);

}  // namespace tarvion
