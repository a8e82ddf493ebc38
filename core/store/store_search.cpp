#include "store/store_search.hpp"

#include <algorithm>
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
struct IndexQuery {
  std::string headers, bodies;  // the FTS tables
  std::string query;
};

// The trigram query of the folded text, or its pairs query when it has no trigram.
std::optional<IndexQuery> index_query(std::string_view folded) {
  if (auto q = trigram_query(folded)) return IndexQuery{"hladanie_hlavicky", "hladanie_tela", *q};
  if (auto q = pair_query(folded)) return IndexQuery{"hladanie_hlavicky_dvojice", "hladanie_tela_dvojice", *q};
  return std::nullopt;
}

void candidates(Builder& b, std::string_view folded, bool with_bodies, IndexedUpto indexed) {
  auto iq = index_query(folded);
  if (!iq) return;
  const std::string& headers = iq->headers;
  const std::string& bodies = iq->bodies;
  const std::optional<std::string> query = iq->query;
  b.sql(" AND m.rowid IN (SELECT rowid FROM messages WHERE rowid > ").param(std::to_string(indexed.headers));
  b.sql(" UNION ALL SELECT rowid FROM " + headers + " WHERE " + headers + " MATCH ").param(*query);
  if (with_bodies) {
    b.sql(" UNION ALL SELECT m2.rowid FROM bodies b2 JOIN messages m2 ON m2.account_id=b2.account_id AND "
          "m2.folder=b2.folder AND m2.uid=b2.uid WHERE b2.rowid IN (SELECT rowid FROM " + bodies + " WHERE " +
          bodies + " MATCH ")
        .param(*query)
        .sql(")");
    b.sql(" UNION ALL SELECT m3.rowid FROM bodies b3 JOIN messages m3 ON m3.account_id=b3.account_id AND "
          "m3.folder=b3.folder AND m3.uid=b3.uid WHERE b3.rowid > ")
        .param(std::to_string(indexed.bodies));
  }
  b.sql(")");
}

// `narrow[0]` for the sender, `narrow[1 + i]` for word i: false leaves that criterion to the
// statement alone; an empty list narrows by every one.
bool narrows(const std::vector<bool>& narrow, size_t at) { return narrow.empty() || (at < narrow.size() && narrow[at]); }

void prefilter(Builder& b, const MessageSearch& q, IndexedUpto indexed, const std::vector<bool>& narrow) {
  if (q.sender && !trim_white(*q.sender).empty() && narrows(narrow, 0))
    candidates(b, bezdia_fold(trim_white(*q.sender)), false, indexed);
  for (size_t i = 0; i < q.words.size(); ++i) {
    auto word = trim_white(q.words[i]);
    if (!word.empty() && narrows(narrow, i + 1)) candidates(b, bezdia_fold(word), true, indexed);
  }
}

Result<int64_t> single_int(db::Connection& c, const std::string& sql, const std::vector<std::string>& values) {
  auto st = c.prepare(sql);
  if (!st) return fail(st.error());
  for (size_t i = 0; i < values.size(); ++i)
    if (auto r = st->bind(static_cast<int>(i + 1), values[i]); !r) return fail(r.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  return *row ? st->int64(0) : 0;
}

// Which criteria are worth narrowing by: not those held by half the messages' documents or
// more. Gathering such a crowd of candidates costs more than the statement spends on the
// few rows it then refuses while walking the messages newest first (a lone "č" is in nearly
// every message). Each count reads at most that many entries of the index.
Result<std::vector<bool>> worth_narrowing(db::Connection& c, const MessageSearch& q) {
  auto messages = single_int(c, "SELECT COALESCE(MAX(rowid),0) FROM messages", {});
  if (!messages) return fail(messages.error());
  const std::string half = std::to_string(std::max<int64_t>(*messages / 2, 1));
  auto crowd = [&](const std::string& text, bool with_bodies) -> Result<bool> {
    auto iq = index_query(bezdia_fold(text));
    if (!iq) return false;
    std::string sql = "SELECT (SELECT count(*) FROM (SELECT 1 FROM " + iq->headers + " WHERE " + iq->headers +
                      " MATCH ?1 LIMIT ?2))";
    if (with_bodies)
      sql += " + (SELECT count(*) FROM (SELECT 1 FROM " + iq->bodies + " WHERE " + iq->bodies + " MATCH ?1 LIMIT ?2))";
    auto n = single_int(c, sql, {iq->query, half});
    if (!n) return fail(n.error());
    return *n >= std::stoll(half);
  };
  std::vector<bool> narrow(q.words.size() + 1, true);
  if (q.sender && !trim_white(*q.sender).empty()) {
    auto many = crowd(std::string(trim_white(*q.sender)), false);
    if (!many) return fail(many.error());
    narrow[0] = !*many;
  }
  for (size_t i = 0; i < q.words.size(); ++i) {
    auto word = trim_white(q.words[i]);
    if (word.empty()) continue;
    auto many = crowd(std::string(word), true);
    if (!many) return fail(many.error());
    narrow[i + 1] = !*many;
  }
  return narrow;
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

SearchStatement build_search_statement(const MessageSearch& q, SearchPlan plan, IndexedUpto indexed,
                                       const std::vector<bool>& narrow) {
  Builder b;
  if (plan == SearchPlan::Newest) {
    std::string base = kBase;
    base.replace(base.find("messages m "), 11, "messages m INDEXED BY hladanie_messages_date ");
    b.sql(base);
  } else {
    b.sql(kBase);
  }
  if (plan != SearchPlan::Plain) prefilter(b, q, indexed, narrow);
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

std::optional<SearchStatement> candidate_count_statement(const MessageSearch& q, IndexedUpto indexed,
                                                         const std::vector<bool>& narrow) {
  Builder b;
  b.sql("SELECT count(*) FROM (SELECT 1 FROM messages m WHERE 1=1");
  size_t bare = b.peek().sql.size();
  prefilter(b, q, indexed, narrow);
  if (b.peek().sql.size() == bare) return std::nullopt;
  b.sql(" LIMIT ").param(std::to_string(static_cast<uint32_t>(q.limit) + 1)).sql(")");
  return b.take();
}

Result<std::vector<MessageSummary>> search_messages(const Store& store, const MessageSearch& q) {
  auto lk = store.read_lock();
  auto ready = search_index_ready(lk.conn());
  if (!ready) return fail(ready.error());
  auto headers = headers_indexed_upto(lk.conn());
  if (!headers) return fail(headers.error());
  auto bodies = bodies_indexed_upto(lk.conn());
  if (!bodies) return fail(bodies.error());
  const IndexedUpto indexed{*headers, *bodies};
  SearchPlan plan = SearchPlan::Plain;
  std::vector<bool> narrow;
  if (*ready) {
    auto worth = worth_narrowing(lk.conn(), q);
    if (!worth) return fail(worth.error());
    narrow = std::move(*worth);
  }
  if (auto count = candidate_count_statement(q, indexed, narrow); *ready && count) {
    // Up to a limit's worth of candidates are checked one by one; more are met walking
    // the messages newest first, which stops at the limit.
    auto n = count_of(lk.conn(), *count);
    if (!n) return fail(n.error());
    plan = *n > q.limit ? SearchPlan::Newest : SearchPlan::Candidates;
  }
  SearchStatement s = build_search_statement(q, plan, indexed, narrow);
  auto st = lk->prepare(s.sql);
  if (!st) return fail(st.error());
  for (size_t i = 0; i < s.values.size(); ++i) {
    if (auto r = st->bind(static_cast<int>(i + 1), s.values[i]); !r) return fail(r.error());
  }
  return db::collect_rows<MessageSummary>(*st, message_summary_from_row);
}

}  // namespace tarvion
