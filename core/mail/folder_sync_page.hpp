// The page a folder sync answers with. A folder the cache held none of before the sync
// gets the rows just fetched as its whole content, so its page is made from them instead
// of being read back from the store row by row; any other sync's page is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "store/message_summary.hpp"
#include "store/store.hpp"

namespace tarvion {

// The `page` newest of `fetched` as folder_messages lists them once upsert_headers has
// stored them into a folder that held no row: a UID fetched twice is one row, its first
// record with the later one's flags and non-empty message_id and thread_id; newest first
// (date text descending, then UID descending); account_id and folder the given ones.
std::vector<MessageSummary> page_of_fetched(std::string_view account_id, std::string_view folder,
                                            std::span<const MessageSummary> fetched, uint32_t page);

// The folder's page after its sync: `made` (page_of_fetched) when the store's own newest
// UIDs are those of it, row for row (no other writer came between), else the rows read.
Result<std::vector<MessageSummary>> synced_page(const Store& store, std::string_view account_id,
                                                std::string_view folder, uint32_t page,
                                                std::optional<std::vector<MessageSummary>> made);

}  // namespace tarvion
