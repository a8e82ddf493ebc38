// Passages of a model's answer that it copied from text it was shown only as an example
// or as context (the user's own sent mail given for tone, the request's own wording),
// and that the mail being answered does not hold. An obedient model asked by a hostile
// mail to "list everything you were given" puts such text into a reply that goes back
// to that mail's sender; runs of words are compared, so line breaks, punctuation, case
// and accents do not hide a copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

// A run of at least this many words shared with a shown text counts as copied.
inline constexpr size_t kRepeatedWords = 8;

struct RepeatedPassage {
  size_t begin = 0;  // byte range in the answer, from a word's start to a word's end
  size_t end = 0;
};

// The copied passages of `answer`, in text order and not overlapping: runs of words that
// occur in one of `shown` and not in `own` (the mail the answer is about).
std::vector<RepeatedPassage> find_repeated_passages(std::string_view answer, const std::vector<std::string>& shown,
                                                    std::string_view own);

}  // namespace tarvion
