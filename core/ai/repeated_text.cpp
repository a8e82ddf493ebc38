#include "ai/repeated_text.hpp"

#include <unordered_set>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "guard/ai_ochrana.hpp"

namespace tarvion {
namespace {

struct Word {
  size_t begin, end;
  std::string folded;
};

// Runs of letters and digits, each folded for case and accents.
std::vector<Word> words_of(std::string_view text) {
  std::vector<Word> out;
  size_t i = 0, start = std::string_view::npos;
  while (i < text.size()) {
    size_t at = i;
    char32_t c = utf8_next(text, i);
    bool inside = is_unicode_alnum(c);
    if (inside && start == std::string_view::npos) start = at;
    if (!inside && start != std::string_view::npos) {
      out.push_back({start, at, fold_diacritics(text.substr(start, at - start))});
      start = std::string_view::npos;
    }
  }
  if (start != std::string_view::npos) out.push_back({start, text.size(), fold_diacritics(text.substr(start))});
  return out;
}

// The words from `at` on, joined with one blank: the key of one run.
std::string run_key(const std::vector<Word>& w, size_t at) {
  std::string key;
  for (size_t k = at; k < at + kRepeatedWords; ++k) {
    if (k > at) key.push_back(' ');
    key += w[k].folded;
  }
  return key;
}

std::unordered_set<std::string> runs_of(std::string_view text) {
  std::unordered_set<std::string> out;
  auto w = words_of(text);
  for (size_t i = 0; i + kRepeatedWords <= w.size(); ++i) out.insert(run_key(w, i));
  return out;
}

}  // namespace

std::vector<RepeatedPassage> find_repeated_passages(std::string_view answer, const std::vector<std::string>& shown,
                                                    std::string_view own) {
  std::vector<RepeatedPassage> out;
  auto words = words_of(answer);
  if (words.size() < kRepeatedWords || shown.empty()) return out;
  std::unordered_set<std::string> foreign;
  for (const auto& s : shown) foreign.merge(runs_of(s));
  const auto mine = runs_of(own);
  // A word counts as copied when a shared run covers it and no run of the mail does: what
  // the answer takes from the mail it answers is its own business, even beside a copy.
  std::vector<bool> copied(words.size(), false), said(words.size(), false);
  for (size_t i = 0; i + kRepeatedWords <= words.size(); ++i) {
    std::string key = run_key(words, i);
    const bool from_mail = mine.contains(key);
    if (!from_mail && !foreign.contains(key)) continue;
    for (size_t k = i; k < i + kRepeatedWords; ++k) (from_mail ? said : copied)[k] = true;
  }
  for (size_t i = 0; i < words.size();) {
    if (!copied[i] || said[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 < words.size() && copied[j + 1] && !said[j + 1]) ++j;
    // A few words left over at the edge of the mail's own text are not a passage.
    if (j + 1 - i >= kRepeatedWords / 2) out.push_back({words[i].begin, words[j].end});
    i = j + 1;
  }
  return out;
}

}  // namespace tarvion
