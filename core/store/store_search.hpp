// Local search over the cached headers, bodies and attachment names of every account
// and folder, ignoring case and the accents bezdia removes. The statement is put
// together from fixed pieces; every user value is a bound parameter.
//
// Speed: the statement by its letter folds every cached text of every row it reads, which
// over a large cache takes seconds. The search as it runs (Matching::Indexed) decides a
// word without wildcards by the search index for every row the index holds, whose
// documents are the texts folded once, when the row is indexed (store/search_index.hpp): no
// body the index holds is read. For the rest, the same statement gets a prefilter in
// front: for the sender and for every word, the
// row must be among the index's candidates (a whole word by the word tables, which hold the
// endings of every word; another by its trigrams one after the other, or for a word with no
// part of three characters by its characters and pairs of characters).
// The prefilter only drops rows the statement would refuse, so the rows found are the
// same. A rare criterion's candidates, read once to choose the plan, go into the statement
// as they are; the search reads one snapshot of the store throughout. Searches run on the
// store's read-only connection and never hold up the others.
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

// Plain: the statement alone. Candidates: with the prefilter of the search index as one list
// of candidates, looked up by rowid (for a few of them). Newest: with the prefilter as a
// test of each row, walking the messages newest first (for many: it stops at the limit).
enum class SearchPlan { Plain, Candidates, Newest };
// The header and body rows above these rowids are not in the index yet: candidates of
// every search. A bare number is the headers' bound (all bodies then count as not indexed).
// `words`: the word tables hold those rows too, so a whole word is narrowed by them.
struct IndexedUpto {
  IndexedUpto(int64_t headers_upto = 0, int64_t bodies_upto = 0, bool with_words = false)
      : headers(headers_upto), bodies(bodies_upto), words(with_words) {}
  int64_t headers;
  int64_t bodies;
  bool words;
};
// Like: every text compared as bezdia(text) LIKE '%word%' (the statement by its letter).
// Contains: a word without wildcards through bezdia_obsahuje instead, which answers the same
// but stops folding a text at the first hit, where the common word of a large body is
// found long before its end.
// Indexed: as Contains, but a word without wildcards is decided by the index for the rows
// it holds (whose documents are the folded texts, written once with the row), so that a
// search never folds a body the index holds; only the rows not indexed yet are compared.
enum class Matching { Like, Contains, Indexed };
// The index's candidates of one criterion, read before the statement: the rowids of the
// header documents (those of their messages) and of the body documents.
struct KnownCandidates {
  std::vector<int64_t> headers;
  std::vector<int64_t> bodies;
};
// `narrow` (empty: all) says per criterion, the sender first and then each word, whether
// the prefilter narrows by it. `known`, with Candidates: the index's candidates of the
// narrowing criterion, so that the statement does not ask the index again.
SearchStatement build_search_statement(const MessageSearch& q, SearchPlan plan = SearchPlan::Plain,
                                       IndexedUpto indexed = {}, const std::vector<bool>& narrow = {},
                                       Matching matching = Matching::Like, const KnownCandidates* known = nullptr);
// The number of candidates, counted up to the limit plus one; none when the search has
// no criterion the index can narrow.
std::optional<SearchStatement> candidate_count_statement(const MessageSearch& q, IndexedUpto indexed,
                                                         const std::vector<bool>& narrow = {});

// While the index is filled (an older cache, its form changed, a large sync) a search
// reads at most this many of the rows it does not hold yet, the newest written, so that it
// answers at once; those beyond wait for the filler.
inline constexpr int64_t kUnindexedHeadersRead = 5'000;
inline constexpr int64_t kUnindexedBodiesRead = 200;

struct FoundMessages {
  std::vector<MessageSummary> rows;
  bool index_incomplete = false;  // rows not indexed yet were left unread: more may match
  SearchPlan plan = SearchPlan::Plain;  // how the statement ran
};

// Matching messages, newest first (date text descending), at most q.limit.
Result<FoundMessages> find_messages(const Store& store, const MessageSearch& q);
// The same rows alone.
Result<std::vector<MessageSummary>> search_messages(const Store& store, const MessageSearch& q);

}  // namespace tarvion
