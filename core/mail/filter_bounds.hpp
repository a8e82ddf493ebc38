// What a search filter may hold before any search runs with it: a bounded number of words
// (a model asked to turn a question into a filter may answer hundreds, which no search
// should carry into a query), and dates that read as calendar days, so that a date the
// model wrote in its own way refuses the filter instead of silently widening the search.
#pragma once

#include "base/core_error.hpp"
#include "store/ai_filter.hpp"

namespace tarvion {

// Words of the keyword list, and terms (its words split at white space), at most.
inline constexpr size_t kFilterMaxWords = 20;

// Nothing, or the reason the filter is refused. A blank date counts as no date.
Result<void> check_filter_bounds(const AiFilter& filter);

}  // namespace tarvion
