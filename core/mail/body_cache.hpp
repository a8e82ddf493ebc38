// A body fetched from the server into the body cache: its HTML cleaned first (no reader of
// the body cache ever gets the HTML as received), with its attachment names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/sprava.hpp"
#include "base/core_error.hpp"
#include "store/store.hpp"

namespace tarvion {

Status cache_clean_body(const Store& store, std::string_view account_id, std::string_view folder, uint32_t uid,
                        const MessageDetail& detail);

}  // namespace tarvion
