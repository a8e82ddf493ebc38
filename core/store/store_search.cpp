#include "store/store_search.hpp"

#include <span>

#include "store/bezdia.hpp"
#include "store/db_row.hpp"
#include "store/store_messages.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

namespace {

constexpr const char* kBase =
    "SELECT m.account_id,m.folder,m.uid,m.subject,m.from_name,m.from_email,m.date,m.seen,m.flagged,m.snippet,"
    "m.size,m.has_attachments,m.message_id,m.thread_id FROM messages m LEFT JOIN bodies b ON "
    "b.account_id=m.account_id AND b.folder=m.folder AND b.uid=m.uid WHERE 1=1";

// The texts a word may occur in; a message without a body row has empty body texts.
constexpr const char* kWordColumns[] = {
    "m.subject", "m.snippet", "m.from_name", "m.from_email",
    "COALESCE(b.text,'')", "COALESCE(b.html,'')", "COALESCE(b.att_names,'')",
};

class Builder {
 public:
  // Appends "?N" and records its value.
  Builder& param(std::string value) {
    out_.values.push_back(std::move(value));
    out_.sql += "?" + std::to_string(out_.values.size());
    return *this;
  }
  Builder& sql(std::string_view text) {
    out_.sql += text;
    return *this;
  }
  // " AND (bezdia(c1) LIKE ?a OR bezdia(c2) LIKE ?b ...)" with the same pattern each time.
  void any_contains(std::span<const char* const> columns, const std::string& pattern) {
    sql(" AND (");
    for (size_t i = 0; i < columns.size(); ++i) {
      sql(i ? " OR bezdia(" : "bezdia(").sql(columns[i]).sql(") LIKE ").param(pattern);
    }
    sql(")");
  }
  SearchStatement take() { return std::move(out_); }

 private:
  SearchStatement out_;
};

std::string contains_pattern(std::string_view trimmed) { return "%" + bezdia_fold(trimmed) + "%"; }

}  // namespace

SearchStatement build_search_statement(const MessageSearch& q) {
  Builder b;
  b.sql(kBase);
  if (q.sender) {
    auto sender = trim_white(*q.sender);
    if (!sender.empty()) {
      static constexpr const char* kSenderColumns[] = {"m.from_name", "m.from_email"};
      b.any_contains(kSenderColumns, contains_pattern(sender));
    }
  }
  for (const auto& w : q.words) {
    auto word = trim_white(w);
    if (!word.empty()) b.any_contains(kWordColumns, contains_pattern(word));
  }
  // Dates compare the first ten characters of the stored UTC text, both ends included.
  if (q.date_from && !q.date_from->empty()) b.sql(" AND substr(m.date,1,10) >= ").param(*q.date_from);
  if (q.date_to && !q.date_to->empty()) b.sql(" AND substr(m.date,1,10) <= ").param(*q.date_to);
  if (q.unread) b.sql(" AND m.seen=0");
  if (q.with_attachments) b.sql(" AND m.has_attachments=1");
  b.sql(" ORDER BY m.date DESC LIMIT ").param(std::to_string(q.limit));
  return b.take();
}

Result<std::vector<MessageSummary>> search_messages(const Store& store, const MessageSearch& q) {
  // Built and folded before the lock is taken: it needs no database.
  SearchStatement s = build_search_statement(q);
  auto lk = store.lock();
  auto st = lk->prepare(s.sql);
  if (!st) return fail(st.error());
  for (size_t i = 0; i < s.values.size(); ++i) {
    if (auto r = st->bind(static_cast<int>(i + 1), s.values[i]); !r) return fail(r.error());
  }
  return db::collect_rows<MessageSummary>(*st, message_summary_from_row);
}

}  // namespace tarvion
