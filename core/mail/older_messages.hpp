// "Načítať staršie správy": the next page of a folder's list, below the last row it shows
// (or, asked without that row, the folder's page grown past what the list shows). The page
// comes from the cache while the cache holds it; past the cached rows one batch of the next
// older messages (by UID, below the lowest cached one) is fetched, stored and the page
// read again. The window of the newest mail is not synced again for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "mail/mailbox_ops.hpp"
#include "store/message_summary.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"

namespace tarvion {

// One press brings this many more rows.
inline constexpr uint32_t kOlderBatch = 200;

// The folder's newest `page` rows, or with `after` the `page` rows that follow that one in
// the list's order (one press of the list's next page). When the cache holds fewer, the
// messages just below its lowest UID are fetched: kOlderBatch of them, or the rows the page
// still lacks when more. A folder the cache knows nothing of (no rows or no UIDVALIDITY
// kept) and one made anew on the server (another UIDVALIDITY) are synced as sync_folder
// does instead, and the page read from what that sync cached. Fewer rows than the page:
// the folder has no older mail left.
Result<std::vector<MessageSummary>> load_older_messages(const Store& store, const MailboxOps& ops,
                                                        std::string_view account_id, std::string_view folder,
                                                        uint32_t page,
                                                        const std::optional<ListCursor>& after = std::nullopt);

}  // namespace tarvion
