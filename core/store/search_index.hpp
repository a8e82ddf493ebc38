// The search index: what lets the local search skip the messages that cannot match.
//
// What it holds. Two contentless FTS5 tables with the trigram tokenizer:
// `hladanie_hlavicky` has one document per row of `messages` (rowid = the row's rowid):
// the folded subject, snippet, sender name and sender address joined by line feeds;
// `hladanie_tela` has one document per row of `bodies`: the folded plain text, HTML and
// attachment names. "Folded" is bezdia, the folding the search compares with; the
// trigram tokenizer's own folding is off (case_sensitive 1), since it would also make a
// final sigma a sigma and a long s an s, which the comparison keeps apart.
// Contentless keeps no copy of any text; the trigrams' positions are kept (detail=full),
// so that a word is looked up as a whole, as the phrase of its trigrams one after the
// other: with only which document holds which trigram (the index's earlier form), a word
// whose trigrams are each in nearly every message ("bystrik" beside "Bystrica" and
// "Patrik") had every message as a candidate, and the statement folded every body. Beside
// each, a pairs table (`hladanie_hlavicky_dvojice`, `hladanie_tela_dvojice`, the ascii
// tokenizer) whose document is the set of distinct characters and pairs of neighbouring
// characters of each text (hladanie_dvojice), written as words of letters and digits: it
// narrows the words no trigram can, such as "zo", "ab" or "č". And beside both, the word
// tables (`hladanie_hlavicky_slova`, `hladanie_tela_slova`, search_word_docs.hpp): the
// endings of each folded word, which narrow a whole word at once where even the phrase of
// its trigrams reads an entry for nearly every message ("bystrik" among a million messages
// with "Bystrica" and "Patrik"). They are a part of their own, filled after the trigram
// tables and asked only once they hold every row those hold. (A
// folded copy of the header texts scanned with LIKE was tried first: every search then
// cost a pass over all headers, several times the goal.) Beside them, an index of the
// messages by date alone, newest first.
//
// What it answers exactly. The documents are the texts folded once, when the row is
// indexed (each up to its first NUL, where the comparison stops reading), and the tables
// fold nothing further (the trigrams are taken as written). So a word without wildcards is
// in a document exactly when one of its texts holds it: by the word tables when it is made
// of word characters alone, up to a piece's worth of them; else by the phrase of its
// trigrams, which never spans two texts when the word has no line feed; else (one or two
// characters) by its character or pair. The search decides such a word by the index alone
// for the rows it holds (store_search.hpp). Where it does not answer exactly (a word's
// parts around a wildcard are looked up apart, the sender is one of four header texts) it
// is a prefilter: the statement still decides every row it lets through.
//
// How it stays current. Triggers on `bodies` add, replace and remove the documents with
// every write; a contentless table removes a document only when given the same text
// again, which the triggers recompute from the old row (the folding is deterministic; a
// change of it, or of the tables' form, bumps kSearchIndexVersion, which drops the index and fills it again).
// REPLACE removes rows without delete triggers unless recursive triggers are on, so every
// writing connection turns them on. A connection that writes these tables needs
// `hladanie_fold`. New rows are not indexed by their writer: tokenizing every header of a
// sync made it four times slower, and indexing a 100 KB body took some 20 ms of opening the
// message (a 2 MB one far more). The filler indexes them shortly after, and until then
// they are candidates of every search (the statement decides them, as always).
//
// What the filler covers. `hladanie_stav` holds per table `hotovo` (rows up to it are in
// the index) and `hranica`, the largest rowid there is: every row above `hotovo` is left
// to the filler, which keeps following the table in small batches in the background. The
// triggers touch exactly the rows with rowid <= hotovo (or > hranica, which none is), so
// every row is indexed once and removed only when it was indexed (a new row that reuses a
// rowid up to `hotovo` is indexed by its trigger).
//
// Never VACUUM this file: it renumbers the rowids the documents are keyed by.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "store/db.hpp"

struct sqlite3;

namespace tarvion {

class Store;

inline constexpr int kSearchIndexVersion = 5;
// The same for the word tables alone.
inline constexpr int kWordIndexVersion = 2;

// Registers `hladanie_fold(a, b, …)`: the arguments folded by bezdia (NULL as empty,
// malformed UTF-8 as U+FFFD, so that no write can fail on it) and joined by line feeds.
Status register_search_fold(sqlite3* db);

// Creates the tables and triggers and the filler's state inside a transaction the caller
// holds (recursive triggers already on); empties a stale index. Cheap: it never reads the
// cached texts.
Status search_index_schema(db::Connection& c);

// True when the prefilter can be used (rows not indexed yet count as candidates, so now
// always; kept for a table that would have to be complete first).
Result<bool> search_index_ready(db::Connection& c);
// The message rows up to this rowid are in the index; those above it are not yet.
Result<int64_t> headers_indexed_upto(db::Connection& c);
// The same for the body rows.
Result<int64_t> bodies_indexed_upto(db::Connection& c);
// Whether the word tables hold every row the trigram tables hold, headers and bodies.
Result<bool> word_tables_cover(db::Connection& c);

// Whether `rows` new rows of `messages` inserted now (each taking the next rowid above the
// largest there is) all lie where the index's and the thread entries' triggers leave them to
// the filler, and those and the folder counts' are the table's only triggers: an insert of
// them may then run with the connection's triggers off (db::TriggersOff) and leaves
// everything as they would have, once the writer has added its new rows to their folder's
// count and mended the thread entries of the rows it updated. Neither holds when the
// newest rows were deleted after the filler reached them (their rowids come again, and
// their writer indexes them) or another trigger is on the table.
Result<bool> header_inserts_left_to_filler(db::Connection& c, int64_t rows);

// Indexes the next batch of rows the index does not hold yet (under the store's lock for
// that batch only); true when nothing is left. A batch is a few rows or a few hundred,
// as many as stay below some hundred kilobytes of text, one row at least.
Result<bool> search_index_fill_step(const Store& store);
// The same on the writing connection of a caller that holds the store's lock.
Result<bool> search_index_fill_step(db::Connection& c);

// The FTS5 query that every text matching the LIKE pattern "%{folded}%" passes: each
// part between the wildcards % and _ that has three characters or more, as the phrase of
// its trigrams ("faktura" AND "dph"); none when no part has three characters.
std::optional<std::string> trigram_query(std::string_view folded);

// The same for the pairs documents (what a text with no part of three characters is
// narrowed by): every character of a one-character part and every pair of neighbouring
// characters of a longer part, as "u63" and "b7ax6f" joined by AND; none when there is
// no part at all.
std::optional<std::string> pair_query(std::string_view folded);

}  // namespace tarvion
