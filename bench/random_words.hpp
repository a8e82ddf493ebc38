// Text of the benches' caches: words drawn from a vocabulary, so that a cache holds what
// mail holds (common words, rare ones, accents) and its figures are repeatable by seed.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace tarvion::bench {

// `n` words of `vocabulary`, each drawn by `rng`, joined by spaces.
inline std::string random_words(std::mt19937& rng, const std::vector<std::string>& vocabulary, int n) {
  std::uniform_int_distribution<size_t> pick(0, vocabulary.size() - 1);
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += vocabulary[pick(rng)];
  }
  return out;
}

}  // namespace tarvion::bench
