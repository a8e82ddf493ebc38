// The next older headers of a folder: the messages just below the lowest UID the cache
// holds, by UID, read in one header FETCH. Nothing is stored here.
//
// The window sync reads the newest messages by position; the rows below it come one batch
// at a time when the user asks for older mail, so a press costs a UID SEARCH of a window
// of UIDs just below (wider ones only where it holds too few) and the header blocks of that
// one batch, not the window again nor every UID below.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "store/message_summary.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion {

// The batch and the UIDVALIDITY it was read under (as SELECT said; 0 when the server gave
// none): a caller whose cached UIDs were read under another one must not mix the two.
struct OlderHeaders {
  uint32_t uid_validity = 0;
  std::vector<MessageSummary> rows;  // newest first, as sort_headers orders them
};

// The `count` highest UIDs below `below_uid` with their headers and flags, on an open
// session (SELECT of the folder included, no LOGOUT). None below: an empty batch.
Result<OlderHeaders> session_older_headers(imap::ImapSession& session, std::string_view account_id,
                                           std::string_view folder, uint32_t below_uid, uint32_t count);

}  // namespace tarvion
