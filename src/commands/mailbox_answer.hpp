// Small pieces shared by the mailbox command families: the store of the call and the
// answer of a core result.
#pragma once

#include <expected>
#include <string>

#include "app.hpp"
#include "dispatch.hpp"
#include "base/core_error.hpp"

namespace tarvion::app {

inline std::unexpected<std::string> failed(const CoreError& e) { return std::unexpected(core_error_display(e)); }

}  // namespace tarvion::app
