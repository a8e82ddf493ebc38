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

// Whether `fetched` as they stand are the page page_of_fetched makes of them: every one of
// them fits it and they are newest first with no two alike. If so, their account_id and
// folder are set to the given ones and their uid_validity (not a column of the row) to 0,
// so that they can be answered as they are: copying a whole folder's rows into a page of
// its own cost a tenth of a first sync of 100,000 headers.
bool fetched_as_page(std::string_view account_id, std::string_view folder, std::span<MessageSummary> fetched,
                     uint32_t page);

// Whether the store's own `page` newest UIDs of the folder are those of `rows`, row for
// row (no other writer came between the sync's writes and its answer).
Result<bool> stored_as(const Store& store, std::string_view account_id, std::string_view folder, uint32_t page,
                       std::span<const MessageSummary> rows);

// The folder's page after its sync: `made` (page_of_fetched) when the store's own newest
// UIDs are those of it, row for row (no other writer came between), else the rows read.
Result<std::vector<MessageSummary>> synced_page(const Store& store, std::string_view account_id,
                                                std::string_view folder, uint32_t page,
                                                std::optional<std::vector<MessageSummary>> made);

}  // namespace tarvion
