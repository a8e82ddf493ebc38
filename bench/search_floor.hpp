// The floor of the search benches: the plain statement (the search by its letter, without
// the index) on the writing connection, and the found messages as comparable keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/unicode_text.hpp"
#include "store/bezdia.hpp"
#include "store/db_row.hpp"
#include "store/search_index.hpp"
#include "store/search_word_docs.hpp"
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

// The plain FTS5 statement of the same search: each criterion as a MATCH of the index's
// own tables (a whole word in the word tables, another in the trigram tables, a short one
// in the pairs tables), no plan and no check of the texts, newest first. What the index
// alone costs for the query, the floor of the search through it; its rows are the
// index's candidates, which may be more than the search finds.
inline Result<std::vector<MessageSummary>> fts5_rows(const Store& store, const MessageSearch& q) {
  std::vector<std::string> values;
  std::string sql =
      "SELECT m.account_id,m.folder,m.uid,m.subject,m.from_name,m.from_email,m.date,m.seen,m.flagged,m.snippet,"
      "m.size,m.has_attachments,m.message_id,m.thread_id,m.internal_date FROM messages m WHERE 1=1";
  auto match = [&](std::string_view text, bool bodies) {
    std::string folded = bezdia_fold(trim_white(text));
    if (folded.empty()) return;
    std::string headers = "hladanie_hlavicky", body = "hladanie_tela";
    std::optional<std::string> query = word_query(folded);
    const char* suffix = "_slova";
    if (!query) query = trigram_query(folded), suffix = "";
    if (!query) query = pair_query(folded), suffix = "_dvojice";
    if (!query) return;
    headers += suffix;
    body += suffix;
    values.push_back(*query);
    const std::string n = "?" + std::to_string(values.size());
    sql += " AND (m.rowid IN (SELECT rowid FROM " + headers + " WHERE " + headers + " MATCH " + n + ")";
    if (bodies)
      sql += " OR m.rowid IN (SELECT m2.rowid FROM bodies b2 JOIN messages m2 ON m2.account_id=b2.account_id AND "
             "m2.folder=b2.folder AND m2.uid=b2.uid WHERE b2.rowid IN (SELECT rowid FROM " + body + " WHERE " +
             body + " MATCH " + n + "))";
    sql += ")";
  };
  if (q.sender) match(*q.sender, false);
  for (const auto& w : q.words) match(w, true);
  if (q.unread) sql += " AND m.seen=0";
  if (q.with_attachments) sql += " AND m.has_attachments=1";
  values.push_back(std::to_string(q.limit));
  sql += " ORDER BY m.date DESC LIMIT ?" + std::to_string(values.size());
  auto lk = store.read_lock();
  auto st = lk->prepare(sql);
  if (!st) return fail(st.error());
  for (size_t i = 0; i < values.size(); ++i) (void)st->bind(static_cast<int>(i + 1), values[i]);
  return db::collect_rows<MessageSummary>(*st, message_summary_from_row);
}

// The messages found, in order, by account, folder and UID.
inline std::vector<std::string> uids_of(const std::vector<MessageSummary>& rows) {
  std::vector<std::string> out;
  for (const auto& m : rows) out.push_back(m.account_id + "/" + m.folder + "/" + std::to_string(m.uid));
  return out;
}

}  // namespace tarvion::bench
