// The search tests' yardstick: the rows a search finds as comparable keys, and the
// statement alone (or with the prefilter of another plan) run on the writing connection.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/db_row.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"
#include "store/store_search.hpp"

namespace tarvion::testing {

using Keys = std::vector<std::string>;

inline Keys keys_of(const std::vector<MessageSummary>& rows) {
  Keys out;
  for (const auto& m : rows) out.push_back(m.account_id + "/" + m.folder + "/" + std::to_string(m.uid));
  return out;
}

inline Keys reference(const Store& store, const MessageSearch& q, SearchPlan plan = SearchPlan::Plain,
                      IndexedUpto indexed = {}) {
  auto s = build_search_statement(q, plan, indexed);
  auto lk = store.lock();
  auto st = lk->prepare(s.sql);
  EXPECT_TRUE(st);
  for (size_t i = 0; i < s.values.size(); ++i) EXPECT_TRUE(st->bind(static_cast<int>(i + 1), s.values[i]));
  auto rows = db::collect_rows<MessageSummary>(*st, message_summary_from_row);
  EXPECT_TRUE(rows) << (rows ? "" : rows.error().text);
  return rows ? keys_of(*rows) : Keys{"error"};
}

inline Keys searched(const Store& store, const MessageSearch& q) {
  auto rows = search_messages(store, q);
  EXPECT_TRUE(rows) << (rows ? "" : rows.error().text);
  return rows ? keys_of(*rows) : Keys{"error"};
}

}  // namespace tarvion::testing
