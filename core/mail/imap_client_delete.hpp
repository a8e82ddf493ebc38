// Deleting chosen messages of one folder for good: \Deleted on exactly those UIDs, then
// an expunge that takes only them when the server has UIDPLUS. A plain EXPUNGE would also
// take every message another client merely marked \Deleted (and may still undelete).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/core_error.hpp"
#include "store/accounts.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion {

// On the selected folder: UID STORE +FLAGS (\Deleted) and the expunge of those UIDs, each
// with the ranged UID sets of uid_set.hpp.
Status session_delete_uids(imap::ImapSession& s, std::span<const uint32_t> uids);

}  // namespace tarvion
