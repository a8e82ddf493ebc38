// The floor of the search benches: the plain statement (the search by its letter, without
// the index) on the writing connection, and the found messages as comparable keys.
#pragma once

#include <string>
#include <vector>

#include "store/db_row.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"
#include "store/store_search.hpp"

namespace tarvion::bench {

inline Result<std::vector<MessageSummary>> plain_rows(const Store& store, const MessageSearch& q) {
  auto s = build_search_statement(q);
  auto lk = store.lock();
  auto st = lk->prepare(s.sql);
  if (!st) return fail(st.error());
  for (size_t i = 0; i < s.values.size(); ++i) (void)st->bind(static_cast<int>(i + 1), s.values[i]);
  return db::collect_rows<MessageSummary>(*st, message_summary_from_row);
}

// The messages found, in order, by account, folder and UID.
inline std::vector<std::string> uids_of(const std::vector<MessageSummary>& rows) {
  std::vector<std::string> out;
  for (const auto& m : rows) out.push_back(m.account_id + "/" + m.folder + "/" + std::to_string(m.uid));
  return out;
}

}  // namespace tarvion::bench
