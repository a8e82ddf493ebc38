/*
 * Builds both sides of the word lookup: the document indexed for a folded text and the prefix
 * query for a searched word. Both use the same word bytes and the same cut at kWordPieceChars, so
 * changing either on one side alone makes searches miss rows.
 */
#include "store/search_word_docs.hpp"

#include <string>
#include <unordered_set>
#include <vector>

#include "base/utf8.hpp"

namespace tarvion {

namespace {

// What the FTS5 ascii tokenizer keeps in a token: ASCII letters and digits, every byte of
// a non-ASCII character.
bool word_byte(unsigned char c) {
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string word_pieces(std::string_view folded) {
  std::unordered_set<std::string_view> words, pieces;
  for (size_t i = 0; i < folded.size();) {
    if (!word_byte(static_cast<unsigned char>(folded[i]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < folded.size() && word_byte(static_cast<unsigned char>(folded[end]))) ++end;
    words.insert(folded.substr(i, end - i));
    i = end;
  }
  std::string out;
  for (std::string_view w : words) {
    for (size_t at = 0; at < w.size(); ++at) {
      // A piece starts only at a character's first byte: "čaj", four bytes long, gives "čaj", "aj"
      // and "j".
      if (continuation(static_cast<unsigned char>(w[at]))) continue;
      std::string_view piece = utf8_prefix(w.substr(at), kWordPieceChars);
      if (!pieces.insert(piece).second) continue;
      if (!out.empty()) out += ' ';
      out += piece;
    }
  }
  return out;
}

std::optional<std::string> word_query(std::string_view folded) {
  if (!utf8_valid(folded)) return std::nullopt;
  for (unsigned char c : folded)
    if (!word_byte(c)) return std::nullopt;
  if (folded.empty()) return std::nullopt;
  // Nothing needs escaping, as a quote is no word byte and was refused above; the quotes keep FTS5
  // from reading AND as an operator.
  return "\"" + std::string(utf8_prefix(folded, kWordPieceChars)) + "\"*";
}

}  // namespace tarvion
