// Local search over the cached headers, bodies and attachment names of every account
// and folder, ignoring case and the accents bezdia removes. The statement is put
// together from fixed pieces; every user value is a bound parameter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/core_error.hpp"
#include "store/message_summary.hpp"
#include "store/store.hpp"

namespace tarvion {

struct MessageSearch {
  std::optional<std::string> sender;  // part of the display name or address; blank adds nothing
  std::vector<std::string> words;     // all must occur; blank words are skipped
  std::optional<std::string> date_from;  // YYYY-MM-DD, inclusive; empty adds nothing
  std::optional<std::string> date_to;    // YYYY-MM-DD, inclusive; empty adds nothing
  bool unread = false;
  bool with_attachments = false;
  uint16_t limit = 100;
};

struct SearchStatement {
  std::string sql;                  // placeholders ?1 ... ?N in the order of `values`
  std::vector<std::string> values;  // all bound as texts, the limit last
};

SearchStatement build_search_statement(const MessageSearch& q);

// Matching messages, newest first (date text descending), at most q.limit.
Result<std::vector<MessageSummary>> search_messages(const Store& store, const MessageSearch& q);

}  // namespace tarvion
