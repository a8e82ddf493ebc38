/*
 * Backs the AiFilter type with two groups of functions. The first hands JSON conversion and key
 * lookup to the json layer, driven by the Record table. The second turns the raw keywords into
 * search words: both query functions share keep_words and differ only in their length test, and
 * word_prefixes shortens a word list it is given.
 */
#include "store/ai_filter.hpp"

#include <array>

#include "base/json_write.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

// Accented and bare spellings are both listed because the comparison lower-cases but does not
// strip accents.
constexpr std::array<std::string_view, 22> kFillerWords = {
    "mail",   "email",  "maily",  "posta",  "najdi",   "slovo",   "sprava",  "spravy",
    "emaily", "e-mail", "pošta",  "hladaj", "nájdi",   "vsetky",  "slovom",  "správa",
    "správy", "e-maily", "hľadaj", "všetky", "klucovym", "kľúčovým"};

// Counts decoded characters, not bytes: utf8_next moves i past a whole character each round.
size_t char_count(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++n) utf8_next(text, i);
  return n;
}

// The trimmed keywords that pass `long_enough` and are no filler word, in order.
template <class Pred>
std::vector<std::string> keep_words(const std::vector<std::string>& slova, Pred long_enough) {
  std::vector<std::string> out;
  for (const auto& raw : slova) {
    std::string_view w = trim_white(raw);
    // Only the comparison sees the lower-cased copy; the word kept below retains its case.
    if (!long_enough(w) || is_filler_word(lower_full(w))) continue;
    out.emplace_back(w);
  }
  return out;
}

}  // namespace

std::optional<size_t> ai_filter_field_index(std::string_view key) {
  size_t i = json::detail::member_index<AiFilter>(key);
  if (i == json::detail::kNoMember<AiFilter>) return std::nullopt;
  return i;
}

json::Read<AiFilter> ai_filter_from_value(const json::Value& v) { return json::from_value<AiFilter>(v); }

json::Value ai_filter_to_value(const AiFilter& f) { return json::to_value(f); }

bool is_filler_word(std::string_view lowered) {
  for (auto w : kFillerWords)
    if (w == lowered) return true;
  return false;
}

std::vector<std::string> local_query_words(const std::vector<std::string>& slova) {
  // One byte is a lone ASCII letter or digit; an accented letter (two bytes) stays.
  return keep_words(slova, [](std::string_view w) { return w.size() > 1; });
}

// A lone "č" is two bytes but one character, so it is dropped here while local_query_words keeps
// it.
std::vector<std::string> server_query_words(const std::vector<std::string>& slova) {
  return keep_words(slova, [](std::string_view w) { return char_count(w) >= 2; });
}

std::vector<std::string> word_prefixes(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  // The cut counts characters: "správy" becomes "sprá", which is five bytes.
  for (const auto& w : words)
    if (char_count(w) >= 4) out.emplace_back(utf8_prefix(w, 4));
  return out;
}

}  // namespace tarvion
