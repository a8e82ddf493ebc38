// The flags of every cached row of one folder, for work that compares many rows at once
// with what it held before (the new-mail pass): one read in pages instead of a statement
// per row.
#pragma once

#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"

namespace tarvion {

// By UID ascending; read on the lists' connection a few thousand rows per hold of its lock,
// so a list of another folder waits no longer than for one page and a write not at all.
Result<std::vector<CachedFlags>> folder_flags(const Store& store, std::string_view account_id, std::string_view folder);

}  // namespace tarvion
