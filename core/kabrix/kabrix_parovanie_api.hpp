// Pairing ("parovanie") and identity ("ja"). Pairing is the one request without a bearer
// token, and its unreadable reply is reported with the reader's text alone.
#pragma once

#include <string_view>

#include "base/core_error.hpp"
#include "kabrix/kabrix_parovanie.hpp"

namespace tarvion {

// POST base + "/api/tarvion/parovanie" with {kod, zariadenie} exactly as given; `base` is
// the typed address, checked and normalised by the frame.
Result<KabrixSparovanie> kabrix_pair(std::string_view base, std::string_view kod, std::string_view zariadenie);

// GET "/api/tarvion/ja" with the bearer token of `base`.
Result<KabrixJa> kabrix_identity(std::string_view base);

// The frame's failure without naming Kabrix where the reply itself failed (a body that stopped
// coming is the time-out's row), for the requests whose unreadable reply shows the reader's
// row alone.
CoreError without_reply_prefix(CoreError e);

}  // namespace tarvion
