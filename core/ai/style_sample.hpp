// A sample of the user's own writing as a prompt may hold it: the tone, never the facts.
// The one way to make a sample masks every fact-like token of the text, so a sent mail
// cannot reach the model with its account number, phone or password, whichever code path
// builds the prompt; the facts stay behind only as the keys the answer is checked against.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

class StyleSample {
 public:
  explicit StyleSample(std::string_view own_text);

  // What the model may read: invisible characters gone, each fact a placeholder.
  const std::string& text() const { return text_; }
  // The facts the text held, by the key under which an answer's facts compare equal.
  const std::set<std::string>& fact_keys() const { return fact_keys_; }

 private:
  std::string text_;
  std::set<std::string> fact_keys_;
};

std::vector<StyleSample> style_samples_of(const std::vector<std::string>& own_texts);

}  // namespace tarvion
