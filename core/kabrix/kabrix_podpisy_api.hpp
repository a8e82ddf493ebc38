// The platform's signatures, one GET without a query.
#pragma once

#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "kabrix/kabrix_podpisy.hpp"

namespace tarvion {

Result<std::vector<KabrixPodpis>> kabrix_signatures(std::string_view base);

}  // namespace tarvion
