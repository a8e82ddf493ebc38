// The one search filter of the program: what the AI assistant makes of a question, and
// what the local and the server search take as their `filter` argument. Its JSON key
// table is shared by the command argument reader and the reader of a model's answer, so
// both accept exactly the same keys. The texts are kept as received; each search decides
// what they mean.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

struct AiFilter {
  std::optional<std::string> od;         // sender, or a part of a name or address
  std::vector<std::string> slova;        // keywords
  std::optional<std::string> od_datumu;  // first day, "YYYY-MM-DD"
  std::optional<std::string> do_datumu;  // last day, "YYYY-MM-DD"
  bool neprecitane = false;              // unread only
  bool s_prilohou = false;               // with attachments only
  std::string vysvetlenie;               // a sentence for the user; no search reads it
  bool operator==(const AiFilter&) const = default;
};

// The field number (0 to 6, declaration order) of an exact, case-sensitive key; none for
// a key the filter does not know (such members are skipped).
std::optional<size_t> ai_filter_field_index(std::string_view key);

// Reads an object (by key) or an array (by position) with the strict reader's rules and
// error texts.
json::Read<AiFilter> ai_filter_from_value(const json::Value& v);

// The answer form: every key in field order, absent texts as null.
json::Value ai_filter_to_value(const AiFilter& f);

// True for the 22 filler words (question words, words for mail), compared exactly; the
// caller lower-cases first.
bool is_filler_word(std::string_view lowered);

// The keywords of the local search: trimmed, neither empty nor one byte, no filler word,
// case kept, order and repetitions kept.
std::vector<std::string> local_query_words(const std::vector<std::string>& slova);
// The keywords of the server search: trimmed, at least two characters, no filler word.
std::vector<std::string> server_query_words(const std::vector<std::string>& slova);
// Every word of at least four characters cut to its first four; shorter words dropped.
std::vector<std::string> word_prefixes(const std::vector<std::string>& words);

}  // namespace tarvion

namespace tarvion::json {

template <>
struct Record<AiFilter> {
  static constexpr std::string_view name = "AiFilter";
  static constexpr auto members = std::tuple{
      opt("od", &AiFilter::od),
      opt("slova", &AiFilter::slova),
      opt("od_datumu", &AiFilter::od_datumu),
      opt("do_datumu", &AiFilter::do_datumu),
      opt("neprecitane", &AiFilter::neprecitane),
      opt("s_prilohou", &AiFilter::s_prilohou),
      opt("vysvetlenie", &AiFilter::vysvetlenie)};
};

}  // namespace tarvion::json
