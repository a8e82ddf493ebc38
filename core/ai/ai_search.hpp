// A question in plain words turned into the search filter by the model. The question is
// the user's own, so it goes in as it stands; only the model's JSON object is trusted to
// the strict filter reader, which accepts nothing but the filter's own shape.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "base/json_read.hpp"
#include "profile/profile.hpp"
#include "store/ai_filter.hpp"

namespace tarvion {

// "YYYY-MM-DD" of the UTC day the moment falls on.
std::string utc_date_text(std::chrono::system_clock::time_point when);

json::Read<AiFilter> read_ai_filter(std::string_view object_text);

// The filter in a model's answer: from the first "{" to the last "}" after it.
Result<AiFilter> ai_filter_from_answer(std::string_view answer);

Result<AiFilter> run_ai_search(const AiNastavenie& ai, std::string_view question,
                               std::chrono::system_clock::time_point now);

}  // namespace tarvion
