// An account's folder list as its server last gave it, kept in the store, and the listing
// that answers it when the server is out of reach: after a restart with the server down the
// sidebar still shows the account's folders, marked as not fresh, instead of INBOX alone.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "mail/imap_client_folders.hpp"
#include "store/store.hpp"

namespace tarvion {

// Replaces the account's kept list; writes nothing when it is the one kept already.
Status keep_folder_list(const Store& store, std::string_view account_id, const std::vector<FolderInfo>& rows);
// The kept list in its order; empty when none was kept.
Result<std::vector<FolderInfo>> kept_folder_list(const Store& store, std::string_view account_id);

struct FolderListing {
  std::vector<FolderInfo> rows;
  // Why the rows are the kept ones: the server was out of reach (a failure of the out-of-reach kind).
  std::optional<CoreError> offline;
};

// What the sidebar shows for the server's answer: the fresh list, kept for later; or, when
// the server was out of reach and a list was kept, that list with the failure beside it.
// Every other failure, and one with nothing kept, stays the failure.
Result<FolderListing> folder_listing(const Store& store, std::string_view account_id,
                                     Result<std::vector<FolderInfo>> fresh);

}  // namespace tarvion
