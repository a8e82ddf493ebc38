#include "store/store_search.hpp"

#include <algorithm>
#include <span>

#include "store/bezdia.hpp"
#include "store/db_row.hpp"
#include "store/search_index.hpp"
#include "store/search_word_docs.hpp"
#include "store/store_messages.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

constexpr const char* kBase =
    "SELECT m.account_id,m.folder,m.uid,m.subject,m.from_name,m.from_email,m.date,m.seen,m.flagged,m.snippet,"
    "m.size,m.has_attachments,m.message_id,m.thread_id,m.internal_date FROM messages m LEFT JOIN bodies b ON "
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
  // " AND (bezdia(c1) LIKE ?a OR bezdia(c2) LIKE ?b ...)" with the pattern "%folded%" each
  // time, or with Contains and a word without wildcards " AND (bezdia_obsahuje(c1, ?a) OR …)",
  // which answers the same in the same order (so with the same errors).
  void any_contains(std::span<const char* const> columns, const std::string& folded, Matching matching) {
    sql(" AND ");
    any_of(columns, folded, matching);
  }
  // The same test without the leading " AND ".
  void any_of(std::span<const char* const> columns, const std::string& folded, Matching matching) {
    const bool contains = matching != Matching::Like && bezdia_contains_needle(folded);
    sql("(");
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i) sql(" OR ");
      if (contains) {
        sql("bezdia_obsahuje(").sql(columns[i]).sql(", ").param(folded).sql(")");
      } else {
        sql("bezdia(").sql(columns[i]).sql(") LIKE ").param("%" + folded + "%");
      }
    }
    sql(")");
  }
  SearchStatement take() { return std::move(out_); }
  const SearchStatement& peek() const { return out_; }

 private:
  SearchStatement out_;
};

// The messages whose header document, or (for a word) whose body's document, holds every
// trigram of the folded text (or, when no part of it has three characters, every character
// and pair of characters of its parts), and those not indexed yet; nothing when the text is
// only wildcards.
struct IndexQuery {
  std::string headers, bodies;  // the FTS tables
  std::string query;
};

// The word query of a folded whole word when the word tables may be asked (`words`), else
// its trigram query, or its pairs query when it has no trigram.
std::optional<IndexQuery> index_query(std::string_view folded, bool words) {
  if (words)
    if (auto q = word_query(folded)) return IndexQuery{"hladanie_hlavicky_slova", "hladanie_tela_slova", *q};
  if (auto q = trigram_query(folded)) return IndexQuery{"hladanie_hlavicky", "hladanie_tela", *q};
  if (auto q = pair_query(folded)) return IndexQuery{"hladanie_hlavicky_dvojice", "hladanie_tela_dvojice", *q};
  return std::nullopt;
}

size_t code_point_count(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The query whose documents are exactly those holding the folded word in one of their
// texts, as the statement's comparison finds it: a word without wildcards (valid UTF-8,
// no NUL) in the word tables up to a piece's worth of characters, else as the phrase of
// its trigrams (three characters or more, not across two texts, so no line feed), else
// as its character or pair (one or two characters, which the pairs never take across two
// texts). None for a word with a wildcard: only the statement decides it.
std::optional<IndexQuery> exact_query(std::string_view folded, bool words) {
  if (!bezdia_contains_needle(folded) || !utf8_valid(folded)) return std::nullopt;
  const size_t chars = code_point_count(folded);
  if (words && chars <= kWordPieceChars)
    if (auto q = word_query(folded)) return IndexQuery{"hladanie_hlavicky_slova", "hladanie_tela_slova", *q};
  if (chars >= 3) {
    if (folded.find('\n') != std::string_view::npos) return std::nullopt;
    if (auto q = trigram_query(folded)) return IndexQuery{"hladanie_hlavicky", "hladanie_tela", *q};
  }
  if (chars <= 2)
    if (auto q = pair_query(folded)) return IndexQuery{"hladanie_hlavicky_dvojice", "hladanie_tela_dvojice", *q};
  return std::nullopt;
}

// " AND m.rowid IN (…)": the candidates as one list of message rowids, which the statement
// looks up one by one (for a few of them). A body's document is keyed by the body's rowid,
// so each of those is joined to its message here. `documents(b, bodies)` appends the query
// of the header documents' rowids (bodies false) or of the body documents' (true).
template <class Documents>
void candidate_list(Builder& b, bool with_bodies, IndexedUpto indexed, const Documents& documents) {
  b.sql(" AND m.rowid IN (SELECT rowid FROM messages WHERE rowid > ").param(std::to_string(indexed.headers));
  b.sql(" UNION ALL ");
  documents(b, false);
  if (with_bodies) {
    b.sql(" UNION ALL SELECT m2.rowid FROM bodies b2 JOIN messages m2 ON m2.account_id=b2.account_id AND "
          "m2.folder=b2.folder AND m2.uid=b2.uid WHERE b2.rowid IN (");
    documents(b, true);
    b.sql(")");
    b.sql(" UNION ALL SELECT m3.rowid FROM bodies b3 JOIN messages m3 ON m3.account_id=b3.account_id AND "
          "m3.folder=b3.folder AND m3.uid=b3.uid WHERE b3.rowid > ")
        .param(std::to_string(indexed.bodies));
  }
  b.sql(")");
}

// The documents holding the text, asked of the index.
void candidate_list(Builder& b, const IndexQuery& iq, bool with_bodies, IndexedUpto indexed) {
  candidate_list(b, with_bodies, indexed, [&](Builder& to, bool bodies) {
    const std::string& fts = bodies ? iq.bodies : iq.headers;
    to.sql("SELECT rowid FROM " + fts + " WHERE " + fts + " MATCH ").param(iq.query);
  });
}

std::string joined(const std::vector<int64_t>& rowids) {
  std::string out;
  for (int64_t r : rowids) {
    if (!out.empty()) out += ',';
    out += std::to_string(r);
  }
  return out;
}

// The documents already read from the index (their rowids, numbers of this store written
// into the statement): the index is not asked twice.
void candidate_list(Builder& b, const KnownCandidates& known, bool with_bodies, IndexedUpto indexed) {
  candidate_list(b, with_bodies, indexed, [&](Builder& to, bool bodies) {
    to.sql(bodies ? "SELECT rowid FROM bodies WHERE rowid IN (" + joined(known.bodies) + ")"
                  : "SELECT rowid FROM messages WHERE rowid IN (" + joined(known.headers) + ")");
  });
}

// " AND (m.rowid > … OR m.rowid IN (…) OR b.rowid IN (…) OR b.rowid > …)": the same
// candidates as a test of each row the statement walks, against the documents' own rowids
// (the statement has joined the body already), so that a crowd of candidates costs only
// reading their rowids from the index, not a join of each.
void candidate_test(Builder& b, const IndexQuery& iq, bool with_bodies, IndexedUpto indexed) {
  b.sql(" AND (m.rowid > ").param(std::to_string(indexed.headers));
  b.sql(" OR m.rowid IN (SELECT rowid FROM " + iq.headers + " WHERE " + iq.headers + " MATCH ").param(iq.query);
  b.sql(")");
  if (with_bodies) {
    b.sql(" OR b.rowid > ").param(std::to_string(indexed.bodies));
    b.sql(" OR b.rowid IN (SELECT rowid FROM " + iq.bodies + " WHERE " + iq.bodies + " MATCH ").param(iq.query);
    b.sql(")");
  }
  b.sql(")");
}

void candidates(Builder& b, std::string_view folded, bool with_bodies, IndexedUpto indexed, SearchPlan plan,
                const KnownCandidates* known) {
  if (known && plan == SearchPlan::Candidates) return candidate_list(b, *known, with_bodies, indexed);
  auto iq = index_query(folded, indexed.words);
  if (!iq) return;
  if (plan == SearchPlan::Newest) {
    candidate_test(b, *iq, with_bodies, indexed);
  } else {
    candidate_list(b, *iq, with_bodies, indexed);
  }
}

// `narrow[0]` for the sender, `narrow[1 + i]` for word i: false leaves that criterion to the
// statement alone; an empty list narrows by every one.
bool narrows(const std::vector<bool>& narrow, size_t at) { return narrow.empty() || (at < narrow.size() && narrow[at]); }

// `known`: the index's candidates of the one narrowing criterion, already read. With
// Indexed matching, a word the index answers exactly needs no test of its own in a walk:
// the statement's test of it is the index already.
void prefilter(Builder& b, const MessageSearch& q, IndexedUpto indexed, const std::vector<bool>& narrow,
               SearchPlan plan, const KnownCandidates* known = nullptr, Matching matching = Matching::Like) {
  if (q.sender && !trim_white(*q.sender).empty() && narrows(narrow, 0))
    candidates(b, bezdia_fold(trim_white(*q.sender)), false, indexed, plan, known);
  for (size_t i = 0; i < q.words.size(); ++i) {
    auto word = trim_white(q.words[i]);
    if (word.empty() || !narrows(narrow, i + 1)) continue;
    const std::string folded = bezdia_fold(word);
    if (matching == Matching::Indexed && plan == SearchPlan::Newest && exact_query(folded, indexed.words)) continue;
    candidates(b, folded, true, indexed, plan, known);
  }
}

constexpr const char* kHeaderColumns[] = {"m.subject", "m.snippet", "m.from_name", "m.from_email"};
constexpr const char* kBodyColumns[] = {"COALESCE(b.text,'')", "COALESCE(b.html,'')", "COALESCE(b.att_names,'')"};

// " AND (…)": a word the index answers exactly, decided by the index for the rows it
// holds, so that no body it holds is read, let alone folded. Rows above the bounds are
// not indexed yet: their texts are compared (a bounded number of them, the newest). A
// criterion that narrows (`narrowing`) is one of few documents, read once as a list of
// rowids: `known` when read already. One that does not is in a crowd of headers, whose
// short texts the walk compares instead, stopping soon at the limit; its body documents
// are still a list (there are far fewer bodies than headers).
void indexed_word(Builder& b, const IndexQuery& iq, const std::string& folded, bool narrowing, IndexedUpto indexed,
                  const KnownCandidates* known) {
  auto documents = [&](bool bodies) {
    if (known) {
      b.sql(joined(bodies ? known->bodies : known->headers));
    } else {
      const std::string& fts = bodies ? iq.bodies : iq.headers;
      b.sql("SELECT rowid FROM " + fts + " WHERE " + fts + " MATCH ").param(iq.query);
    }
  };
  b.sql(" AND (");
  if (narrowing) {
    b.sql("(m.rowid <= ").param(std::to_string(indexed.headers)).sql(" AND m.rowid IN (");
    documents(false);
    b.sql(")) OR (m.rowid > ").param(std::to_string(indexed.headers)).sql(" AND ");
    b.any_of(kHeaderColumns, folded, Matching::Indexed);
    b.sql(")");
  } else {
    b.any_of(kHeaderColumns, folded, Matching::Indexed);
  }
  b.sql(" OR (b.rowid <= ").param(std::to_string(indexed.bodies)).sql(" AND b.rowid IN (");
  documents(true);
  b.sql(")) OR (b.rowid > ").param(std::to_string(indexed.bodies)).sql(" AND ");
  b.any_of(kBodyColumns, folded, Matching::Indexed);
  b.sql("))");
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

Result<std::vector<int64_t>> rowids_of(db::Connection& c, const std::string& sql,
                                       const std::vector<std::string>& values) {
  auto st = c.prepare(sql);
  if (!st) return fail(st.error());
  for (size_t i = 0; i < values.size(); ++i)
    if (auto r = st->bind(static_cast<int>(i + 1), values[i]); !r) return fail(r.error());
  std::vector<int64_t> out;
  for (;;) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return out;
    out.push_back(st->int64(0));
  }
}

// How many documents of the index hold one criterion: none when the index cannot narrow
// it (blank, or only wildcards); exact, with their rowids, when they are a limit's worth at
// most; else an estimate from a bounded probe.
struct Held {
  std::optional<int64_t> count;
  std::optional<KnownCandidates> rows;
};

// The largest rowids the index holds documents of (while it is filled, below those of the
// tables): the range a probe spans.
struct Tops {
  int64_t messages = 0;
  int64_t bodies = 0;
};

// The documents of `table` matching `query`, the newest (largest rowids) first, a limit's
// worth and one more at most: FTS5 reads a doclist lazily, so this stops after a few pages.
std::string probe_sql(const std::string& table) {
  return "SELECT rowid FROM " + table + " WHERE " + table + " MATCH ?1 ORDER BY rowid DESC LIMIT ?2";
}

// How many documents of a table a probe stands for: all of them when it came back short;
// else as many as the same density would put below the top (the probe covers the rowids
// from its last one up to the top). Newest first, because the walk of the messages newest
// first pays for the density among the newest rows.
int64_t estimate(const std::vector<int64_t>& probe, size_t full, int64_t top) {
  if (probe.size() < full || probe.empty()) return static_cast<int64_t>(probe.size());
  const int64_t covered = std::max<int64_t>(top - probe.back() + 1, 1);
  const double density = static_cast<double>(probe.size()) / static_cast<double>(covered);
  return std::max<int64_t>(static_cast<int64_t>(density * static_cast<double>(top)),
                           static_cast<int64_t>(probe.size()));
}

// Per criterion, the sender first and then each word. A bounded probe of each table, the
// newest documents up to the limit plus one: a rare criterion is then known whole, and its
// candidates go into the statement as they are, without asking the index a second time;
// a commoner one is estimated from how far back its probe reached (counting its documents
// up to a crowd read up to 20,000 entries per table, nearly half the time of a search for
// a common word). A whole word is first probed as that word alone, which FTS5 reads lazily:
// the prefix query of its pieces merges every matching doclist before its first row, so a
// word the exact term alone shows to be common never pays for it.
Result<std::vector<Held>> documents_holding(db::Connection& c, const MessageSearch& q, int64_t crowd, bool words,
                                            Tops tops) {
  const size_t full = static_cast<size_t>(q.limit) + 1;
  const std::string first = std::to_string(full);
  auto count = [&](std::string_view text, bool with_bodies) -> Result<Held> {
    if (text.empty()) return Held{};
    auto iq = index_query(bezdia_fold(text), words);
    if (!iq) return Held{};
    // The header documents, then (for a word) the body documents unless those already
    // make a crowd; `known` the rowids, `n` their estimate.
    auto probe = [&](const std::string& query, KnownCandidates& known) -> Result<int64_t> {
      auto headers = rowids_of(c, probe_sql(iq->headers), {query, first});
      if (!headers) return fail(headers.error());
      known.headers = std::move(*headers);
      int64_t n = estimate(known.headers, full, tops.messages);
      if (with_bodies && n < crowd) {
        auto bodies = rowids_of(c, probe_sql(iq->bodies), {query, first});
        if (!bodies) return fail(bodies.error());
        known.bodies = std::move(*bodies);
        n += estimate(known.bodies, full, tops.bodies);
      }
      return n;
    };
    const bool prefix = !iq->query.empty() && iq->query.back() == '*';
    if (prefix) {
      KnownCandidates exact;
      auto n = probe(iq->query.substr(0, iq->query.size() - 1), exact);
      if (!n) return fail(n.error());
      if (*n > q.limit) return Held{*n, std::nullopt};
    }
    KnownCandidates known;
    auto n = probe(iq->query, known);
    if (!n) return fail(n.error());
    if (*n <= q.limit) return Held{*n, std::move(known)};
    return Held{*n, std::nullopt};
  };
  std::vector<Held> out;
  auto sender = count(q.sender ? trim_white(*q.sender) : std::string_view(), false);
  if (!sender) return fail(sender.error());
  out.push_back(*sender);
  for (const auto& w : q.words) {
    auto word = count(trim_white(w), true);
    if (!word) return fail(word.error());
    out.push_back(*word);
  }
  return out;
}

struct Choice {
  SearchPlan plan = SearchPlan::Plain;
  std::vector<bool> narrow;
  std::optional<KnownCandidates> known;  // with Candidates: those of the narrowing criterion
};

// Which criteria narrow the search, and how. Not a crowd, held by a twentieth of the
// messages' documents or more (at least 20,000, at most half): gathering it costs more than
// the statement spends on the rows it refuses while walking the messages newest first,
// where a crowd's 300 hits come within a few thousand rows (a lone "č" is in nearly every
// message). The counts are the probes' estimates (documents_holding). When the rarest
// criterion has at most a limit's worth of candidates, those (and the rows not indexed yet) are looked up and checked one by one, by that
// criterion alone; otherwise the statement walks the messages newest first, testing every
// narrowing criterion on each row, and stops at the limit. Not while rows are missing from
// the index (`whole` false): they are candidates of every search, spread over all dates, and
// the few the index holds yet would make that walk read nearly every message before it
// finds a limit's worth. The rarest criterion's candidates are then looked up instead
// (fewer than a crowd), with the rows not indexed yet that the search reads.
Result<Choice> choose_plan(db::Connection& c, const MessageSearch& q, int64_t messages, Tops tops,
                           IndexedUpto indexed, bool whole) {
  const int64_t crowd = std::max<int64_t>(std::min<int64_t>(std::max<int64_t>(messages / 20, 20'000), messages / 2), 1);
  auto held = documents_holding(c, q, crowd, indexed.words, tops);
  if (!held) return fail(held.error());
  Choice out;
  out.narrow.assign(held->size(), false);
  std::optional<size_t> rarest;
  bool crowds = false;
  for (size_t i = 0; i < held->size(); ++i) {
    const auto& n = (*held)[i].count;
    if (n && *n >= crowd) crowds = true;
    if (!n || *n >= crowd) continue;
    out.narrow[i] = true;
    if (!rarest || *n < *(*held)[*rarest].count) rarest = i;
  }
  if (!rarest) {
    if (crowds) out.plan = SearchPlan::Newest;
    return out;
  }
  if (*(*held)[*rarest].count <= q.limit || !whole) {
    out.plan = SearchPlan::Candidates;
    out.narrow.assign(held->size(), false);
    out.narrow[*rarest] = true;
    out.known = std::move((*held)[*rarest].rows);
  } else {
    out.plan = SearchPlan::Newest;
  }
  return out;
}

// The rows not indexed yet that a search reads: the newest written of them, at most
// kUnindexedHeadersRead message rows and kUnindexedBodiesRead body rows (those beyond
// count as indexed, and the index does not hold them, so no search finds them yet).
struct Coverage {
  IndexedUpto bounds;
  bool complete = true;
  bool whole = true;  // every row is indexed
  Tops indexed_tops;  // the largest rowids the index holds documents of
};

Result<Coverage> coverage_of(db::Connection& c, int64_t messages) {
  auto headers = headers_indexed_upto(c);
  if (!headers) return fail(headers.error());
  auto bodies_done = bodies_indexed_upto(c);
  if (!bodies_done) return fail(bodies_done.error());
  auto bodies = single_int(c, "SELECT COALESCE(MAX(rowid),0) FROM bodies", {});
  if (!bodies) return fail(bodies.error());
  auto words = word_tables_cover(c);
  if (!words) return fail(words.error());
  Coverage out;
  out.bounds = {std::max(*headers, messages - kUnindexedHeadersRead), std::max(*bodies_done, *bodies - kUnindexedBodiesRead),
                *words};
  out.complete = out.bounds.headers == *headers && out.bounds.bodies == *bodies_done;
  out.whole = *headers >= messages && *bodies_done >= *bodies;
  out.indexed_tops = {std::min(*headers, messages), std::min(*bodies_done, *bodies)};
  return out;
}

}  // namespace

SearchStatement build_search_statement(const MessageSearch& q, SearchPlan plan, IndexedUpto indexed,
                                       const std::vector<bool>& narrow, Matching matching,
                                       const KnownCandidates* known) {
  Builder b;
  if (plan == SearchPlan::Newest) {
    std::string base = kBase;
    base.replace(base.find("messages m "), 11, "messages m INDEXED BY hladanie_messages_prilohy ");
    b.sql(base);
  } else {
    b.sql(kBase);
  }
  // Dates compare the first ten characters of the stored UTC text, both ends included.
  auto days_and_flags = [&] {
    if (q.date_from && !q.date_from->empty()) b.sql(" AND substr(m.date,1,10) >= ").param(*q.date_from);
    if (q.date_to && !q.date_to->empty()) b.sql(" AND substr(m.date,1,10) <= ").param(*q.date_to);
    if (q.unread) b.sql(" AND m.seen=0");
    if (q.with_attachments) b.sql(" AND m.has_attachments=1");
  };
  // The program's form tests the row's own columns first: a row they refuse never has its
  // texts read (a body's HTML is read from its overflow pages, tens of microseconds).
  const bool cheap_first = matching != Matching::Like;
  if (cheap_first) days_and_flags();
  if (plan != SearchPlan::Plain) prefilter(b, q, indexed, narrow, plan, known, matching);
  if (q.sender) {
    auto sender = trim_white(*q.sender);
    if (!sender.empty()) {
      static constexpr const char* kSenderColumns[] = {"m.from_name", "m.from_email"};
      b.any_contains(kSenderColumns, bezdia_fold(sender), matching);
    }
  }
  for (size_t i = 0; i < q.words.size(); ++i) {
    auto word = trim_white(q.words[i]);
    if (word.empty()) continue;
    const std::string folded = bezdia_fold(word);
    const auto exact = matching == Matching::Indexed ? exact_query(folded, indexed.words) : std::nullopt;
    if (!exact) {
      b.any_contains(kWordColumns, folded, matching);
      continue;
    }
    const bool narrowing = plan != SearchPlan::Plain && narrows(narrow, i + 1);
    // The candidates read already are this word's documents when they were read by the
    // same query (a longer word's were read by its first piece's worth).
    const auto asked = index_query(folded, indexed.words);
    const bool reuse = narrowing && plan == SearchPlan::Candidates && known && asked && asked->query == exact->query &&
                       asked->headers == exact->headers;
    indexed_word(b, *exact, folded, narrowing, indexed, reuse ? known : nullptr);
  }
  if (!cheap_first) days_and_flags();
  b.sql(" ORDER BY m.date DESC LIMIT ").param(std::to_string(q.limit));
  return b.take();
}

std::optional<SearchStatement> candidate_count_statement(const MessageSearch& q, IndexedUpto indexed,
                                                         const std::vector<bool>& narrow) {
  Builder b;
  b.sql("SELECT count(*) FROM (SELECT 1 FROM messages m WHERE 1=1");
  size_t bare = b.peek().sql.size();
  prefilter(b, q, indexed, narrow, SearchPlan::Candidates);
  if (b.peek().sql.size() == bare) return std::nullopt;
  b.sql(" LIMIT ").param(std::to_string(static_cast<uint32_t>(q.limit) + 1)).sql(")");
  return b.take();
}

Result<FoundMessages> find_messages(const Store& store, const MessageSearch& q) {
  auto lk = store.read_lock();
  // One snapshot: the candidates read first and the statement see the same rows.
  auto snapshot = db::Transaction::begin(lk.conn());
  if (!snapshot) return fail(snapshot.error());
  auto ready = search_index_ready(lk.conn());
  if (!ready) return fail(ready.error());
  auto messages = single_int(lk.conn(), "SELECT COALESCE(MAX(rowid),0) FROM messages", {});
  if (!messages) return fail(messages.error());
  auto coverage = coverage_of(lk.conn(), *messages);
  if (!coverage) return fail(coverage.error());
  Choice choice;
  if (*ready) {
    auto chosen = choose_plan(lk.conn(), q, *messages, coverage->indexed_tops, coverage->bounds,
                              coverage->whole);
    if (!chosen) return fail(chosen.error());
    choice = std::move(*chosen);
  }
  // Only a prefilter leaves rows out; the statement alone reads every row.
  const bool prefiltered = choice.plan != SearchPlan::Plain &&
                           std::any_of(choice.narrow.begin(), choice.narrow.end(), [](bool b) { return b; });
  // A word the index answers leaves rows out as well: those not indexed beyond the bounds.
  const bool answered = std::any_of(q.words.begin(), q.words.end(), [&](const std::string& w) {
    auto word = trim_white(w);
    return !word.empty() && exact_query(bezdia_fold(word), coverage->bounds.words);
  });
  const bool complete = coverage->complete || !(prefiltered || answered);
  SearchStatement s = build_search_statement(q, choice.plan, coverage->bounds, choice.narrow, Matching::Indexed,
                                             choice.known ? &*choice.known : nullptr);
  auto st = lk->prepare(s.sql);
  if (!st) return fail(st.error());
  for (size_t i = 0; i < s.values.size(); ++i) {
    if (auto r = st->bind(static_cast<int>(i + 1), s.values[i]); !r) return fail(r.error());
  }
  auto rows = db::collect_rows<MessageSummary>(*st, message_summary_from_row);
  if (!rows) return fail(rows.error());
  return FoundMessages{std::move(*rows), !complete, choice.plan};
}

Result<std::vector<MessageSummary>> search_messages(const Store& store, const MessageSearch& q) {
  auto found = find_messages(store, q);
  if (!found) return fail(found.error());
  return std::move(found->rows);
}

}  // namespace tarvion
