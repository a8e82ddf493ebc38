// The two searches with an AiFilter: over the cache on this device, relaxing the filter
// step by step until something is found, and over the accounts' servers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/core_error.hpp"
#include "mail/mail_server.hpp"
#include "store/ai_filter.hpp"
#include "store/message_summary.hpp"
#include "store/store.hpp"
#include "store/store_search.hpp"

namespace tarvion {

// The rows found and the text that says how they were found; answered as [rows, text].
struct SearchAnswer {
  std::vector<MessageSummary> rows;
  std::string explanation;
};

// The local search: the filter as given, then without dates, one word at a time, by the
// words' beginnings, by the sender alone; the first step with rows answers.
Result<SearchAnswer> search_with_filter(const Store& store, const AiFilter& filter);
// The same steps with each step's search given (the store's search_messages above).
using StepSearch = std::function<Result<std::vector<MessageSummary>>(const MessageSearch&)>;
Result<SearchAnswer> search_with_filter(const AiFilter& filter, const StepSearch& search);

// The server search of every account (or of the one whose id is `ucet`, trimmed); only
// reading the account list can fail.
Result<SearchAnswer> search_on_servers(const Store& store, MailServer& server, const AiFilter& filter,
                                       const std::optional<std::string>& ucet);

}  // namespace tarvion
