// Where a list's next page is asked to begin: the list's last row, as the front end names it.
#pragma once

#include <expected>
#include <optional>

#include "dispatch.hpp"
#include "store/store_messages.hpp"

namespace tarvion::app {

// A folder's list: afterDate with afterUid, or neither for the folder's first page.
std::expected<std::optional<ListCursor>, Failure> cursor_args(const Args& args);
// All inboxes: afterAccount as well, since a UID names a message of one account only.
std::expected<std::optional<InboxCursor>, Failure> inbox_cursor_args(const Args& args);

}  // namespace tarvion::app
