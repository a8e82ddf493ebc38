#include "store/store_search.hpp"

#include <span>

#include "store/bezdia.hpp"
#include "store/db_row.hpp"
#include "store/search_index.hpp"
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
  const SearchStatement& peek() const { return out_; }

 private:
  SearchStatement out_;
};

std::string contains_pattern(std::string_view trimmed) { return "%" + bezdia_fold(trimmed) + "%"; }

// " AND m.rowid IN (…)": the messages whose header document, or (for a word) whose body's
// document, holds every trigram of the folded text (or, when no part of it has three
// characters, every character and pair of characters of its parts), and those not indexed
// yet (rowid above `indexed`); nothing when the text is only wildcards.
void candidates(Builder& b, std::string_view folded, bool with_bodies, int64_t indexed) {
  std::string headers = "hladanie_hlavicky", bodies = "hladanie_tela";
  auto query = trigram_query(folded);
  if (!query) {
    query = pair_query(folded);
    headers += "_dvojice";
    bodies += "_dvojice";
  }
  if (!query) return;
  b.sql(" AND m.rowid IN (SELECT rowid FROM messages WHERE rowid > ").param(std::to_string(indexed));
  b.sql(" UNION ALL SELECT rowid FROM " + headers + " WHERE " + headers + " MATCH ").param(*query);
  if (with_bodies) {
    b.sql(" UNION ALL SELECT m2.rowid FROM bodies b2 JOIN messages m2 ON m2.account_id=b2.account_id AND "
          "m2.folder=b2.folder AND m2.uid=b2.uid WHERE b2.rowid IN (SELECT rowid FROM " + bodies + " WHERE " +
          bodies + " MATCH ")
        .param(*query)
        .sql(")");
  }
  b.sql(")");
}

void prefilter(Builder& b, const MessageSearch& q, int64_t indexed) {
  if (q.sender && !trim_white(*q.sender).empty())
    candidates(b, bezdia_fold(trim_white(*q.sender)), false, indexed);
  for (const auto& w : q.words) {
    auto word = trim_white(w);
    if (!word.empty()) candidates(b, bezdia_fold(word), true, indexed);
  }
}

Result<int64_t> count_of(db::Connection& c, const SearchStatement& s) {
  auto st = c.prepare(s.sql);
  if (!st) return fail(st.error());
  for (size_t i = 0; i < s.values.size(); ++i)
    if (auto r = st->bind(static_cast<int>(i + 1), s.values[i]); !r) return fail(r.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  return *row ? st->int64(0) : 0;
}

}  // namespace

SearchStatement build_search_statement(const MessageSearch& q, SearchPlan plan, int64_t indexed) {
  Builder b;
  if (plan == SearchPlan::Newest) {
    std::string base = kBase;
    base.replace(base.find("messages m "), 11, "messages m INDEXED BY hladanie_messages_date ");
    b.sql(base);
  } else {
    b.sql(kBase);
  }
  if (plan != SearchPlan::Plain) prefilter(b, q, indexed);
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

std::optional<SearchStatement> candidate_count_statement(const MessageSearch& q, int64_t indexed) {
  Builder b;
  b.sql("SELECT count(*) FROM (SELECT 1 FROM messages m WHERE 1=1");
  size_t bare = b.peek().sql.size();
  prefilter(b, q, indexed);
  if (b.peek().sql.size() == bare) return std::nullopt;
  b.sql(" LIMIT ").param(std::to_string(static_cast<uint32_t>(q.limit) + 1)).sql(")");
  return b.take();
}

Result<std::vector<MessageSummary>> search_messages(const Store& store, const MessageSearch& q) {
  auto lk = store.read_lock();
  auto ready = search_index_ready(lk.conn());
  if (!ready) return fail(ready.error());
  auto indexed = headers_indexed_upto(lk.conn());
  if (!indexed) return fail(indexed.error());
  SearchPlan plan = SearchPlan::Plain;
  if (auto count = candidate_count_statement(q, *indexed); *ready && count) {
    // Up to a limit's worth of candidates are checked one by one; more are met walking
    // the messages newest first, which stops at the limit.
    auto n = count_of(lk.conn(), *count);
    if (!n) return fail(n.error());
    plan = *n > q.limit ? SearchPlan::Newest : SearchPlan::Candidates;
  }
  SearchStatement s = build_search_statement(q, plan, *indexed);
  auto st = lk->prepare(s.sql);
  if (!st) return fail(st.error());
  for (size_t i = 0; i < s.values.size(); ++i) {
    if (auto r = st->bind(static_cast<int>(i + 1), s.values[i]); !r) return fail(r.error());
  }
  return db::collect_rows<MessageSummary>(*st, message_summary_from_row);
}

}  // namespace tarvion
