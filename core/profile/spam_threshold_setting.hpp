// The spam threshold as the settings document stores it, read alone: an opening needs that
// one number, and parsing the whole document for it cost more than the rest of the verdict.
#pragma once

#include <cstdint>

#include "base/core_error.hpp"
#include "store/store.hpp"

namespace tarvion {

// `spam.prah` of the stored document; the built-in one while the document or the field
// is missing. A document that is not JSON, or a value that is not a whole number, fails
// as the whole document's load would.
Result<int64_t> stored_spam_threshold(const Store& store);

}  // namespace tarvion
