// The word tables of the search index: what finds a word whose trigrams are everywhere.
//
// A document here is the set of distinct word pieces of a folded text: for every word (a
// run of ASCII letters and digits and of non-ASCII characters, the words the FTS5 ascii
// tokenizer sees), each of its endings, cut to kWordPieceChars characters ("faktura":
// "faktura", "aktura", "ktura", …, "a"). A folded search word made of such characters
// alone occurs in a text exactly when some word of the text holds it, that is when one
// of that word's endings begins with it: the prefix query "word"* over these documents
// (the first kWordPieceChars characters of a longer word). It reads only the entries of
// the pieces beginning with the word, where the trigrams of "bystrik" (beside "Bystrica"
// and "Patrik") are each in nearly every message. A word with any other character (a
// space, punctuation, a wildcard) may span two words of the text and stays with the
// trigram tables; like theirs, the candidates are only a prefilter of the statement.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvion {

inline constexpr size_t kWordPieceChars = 12;

// The word document of a text that is folded already (valid UTF-8): its distinct pieces
// joined by spaces.
std::string word_pieces(std::string_view folded);

// The prefix query of a folded word that the word tables can narrow: not empty, all of
// it word characters, valid UTF-8; none otherwise. Up to four characters it reads the
// tables' own entries of the pieces' beginnings (a short one begins most pieces of a
// common word, "byst": "bystrica", "bystry", …, whose entries a plain prefix query would
// merge all at once). Up to kWordPieceChars characters its documents are exactly those
// whose texts hold the word.
std::optional<std::string> word_query(std::string_view folded);

}  // namespace tarvion
