// The search index: what lets the local search skip the messages that cannot match.
//
// What it holds. The column `messages.hladat` (added by migration): the row's subject,
// snippet, sender name and sender address folded by bezdia (the folding the search
// compares with) and joined by line feeds, about the size of those texts again, which is
// small. The bodies are too large for a second copy, so `hladanie_tela`, a contentless
// FTS5 table with the trigram tokenizer and detail=none, has one document per row of
// `bodies` (rowid = the row's rowid): its folded plain text, HTML and attachment names.
// Contentless and detail=none keep only which document holds which trigram, no text and
// no positions, so it stays far below the size of the bodies. (Headers are not in the
// FTS table: indexing every synced header there made a sync several times slower.)
//
// Why it is only a prefilter. A folded header copy holding the pattern, or a body whose
// document holds every trigram of the pattern's parts (necessary for a substring, not
// sufficient, and nothing at all for parts shorter than three characters), makes a row a
// candidate. The search keeps its statement unchanged and only adds "the row is a
// candidate" in front of it; the statement still decides every row, so the rows found
// are exactly those of the statement alone.
//
// How it stays current. Triggers on `messages` write `hladat` with every insert and every
// change of the four texts. Triggers on `bodies` add, replace and remove the documents;
// a contentless table removes a document only when given the same text again, which the
// triggers recompute from the old row (the folding is deterministic; a change of it bumps
// kSearchIndexVersion, which forgets the index and fills it again). REPLACE removes rows
// without delete triggers unless recursive triggers are on, so every writing connection
// turns them on. A connection that writes these tables needs `hladanie_fold`.
//
// Caches written before the index existed. When the index is created (or forgotten), the
// highest rowid of each table is written down as its `hranica` in `hladanie_stav`, and
// `hotovo` starts at 0. Body rows above `hranica` are new and indexed by the triggers;
// rows up to `hotovo` have been indexed by the filler, which works upwards in small
// batches in the background. The body triggers touch exactly the rows with rowid <= hotovo
// or > hranica, so every body is indexed once and removed only when it was indexed. A
// message row whose `hladat` is still NULL counts as a candidate. Until hotovo reaches
// hranica for both tables, the search runs without the prefilter.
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

inline constexpr int kSearchIndexVersion = 1;

// Registers `hladanie_fold(a, b, …)`: the arguments folded by bezdia (NULL as empty,
// malformed UTF-8 as U+FFFD, so that no write can fail on it) and joined by line feeds.
Status register_search_fold(sqlite3* db);

// Creates the tables and triggers and the filler's state, in one transaction; empties a
// stale index. Cheap: it never reads the cached texts.
Status setup_search_index(db::Connection& c);

// True when every cached row is in the index.
Result<bool> search_index_ready(db::Connection& c);

// Indexes the next batch of older rows (under the store's lock for that batch only);
// true when nothing is left.
Result<bool> search_index_fill_step(const Store& store);

// The FTS5 query that every text matching the LIKE pattern "%{folded}%" passes: each
// trigram of each part between the wildcards % and _, as "abc" AND "bcd" …; none when no
// part has three characters.
std::optional<std::string> trigram_query(std::string_view folded);

}  // namespace tarvion
