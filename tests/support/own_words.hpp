// What Tarvion says in its own words in a text to the user: the text with every quotation
// („…“, nested ones too) and every `name` taken out, and a look for English in what is left.
// A server's, the system's or a library's words may stand only in quotes after a sentence.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tarvion::testing {

inline std::string own_words(std::string_view text) {
  constexpr std::string_view open = "\u201e", close = "\u201c";
  std::string out;
  int depth = 0;
  bool code = false;
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i).starts_with(open)) {
      ++depth;
      i += open.size();
    } else if (depth > 0 && text.substr(i).starts_with(close)) {
      --depth;
      i += close.size();
    } else {
      if (text[i] == '`' && depth == 0)
        code = !code;
      else if (depth == 0 && !code)
        out += text[i];
      ++i;
    }
  }
  return out;
}

// English words that no Slovak text of Tarvion uses: libraries', servers' and the system's.
inline const std::set<std::string>& english_words() {
  static const std::set<std::string> words = {
      "the",         "not",     "found",      "failed",    "invalid",     "missing",     "allowed",    "connect",
      "couldn",      "timed",   "after",      "expected",  "field",       "command",     "args",       "for",
      "read",        "such",    "cannot",     "unable",    "denied",      "refused",     "response",   "bytes",
      "longer",      "than",    "padding",    "operation", "received",    "destination", "envelope",   "unknown",
      "error",       "while",   "type",       "value",     "premature",   "input",       "incomplete", "sequence",
      "byte",        "must",    "string",     "column",    "encountered", "unexpected",  "parse",      "exceeds",
      "doesn",       "exist",   "connection", "internal",  "mailbox",     "reset",       "peer",       "network",
      "unreachable", "route",   "host",       "file",      "directory",   "space",       "left",       "device",
      "permission",  "literal", "line",       "eof",       "trailing",    "characters",  "escape",     "number"};
  return words;
}

// The first English word among Tarvion's own words of `text`, or "".
inline std::string english_word(std::string_view text) {
  std::string word;
  std::string own = own_words(text) + " ";
  for (char c : own) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) {
      word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else {
      if (english_words().contains(word)) return word;
      word.clear();
    }
  }
  return "";
}

// Whether a sentence of `text` repeats inside its own quote: "X („… X …“)".
inline bool repeats_in_quote(std::string_view text) {
  size_t open = text.find("\u201e");
  if (open == std::string_view::npos) return false;
  std::string_view sentence = text.substr(0, open);
  if (size_t dash = sentence.find(" — "); dash != std::string_view::npos) sentence = sentence.substr(0, dash);
  while (!sentence.empty() && (sentence.back() == ' ' || sentence.back() == '(')) sentence.remove_suffix(1);
  return sentence.size() >= 12 && text.substr(open).find(sentence) != std::string_view::npos;
}

}  // namespace tarvion::testing
