#include "ai/style_sample.hpp"

#include "ai/fact_tokens.hpp"
#include "guard/ai_ochrana.hpp"

namespace tarvion {

StyleSample::StyleSample(std::string_view own_text) {
  // Invisible characters first: one inside an IBAN would hide it from the tokenizer.
  const std::string visible = strip_invisible_chars(own_text).text;
  text_ = mask_fact_tokens(visible);
  for (const FactToken& t : find_fact_tokens(visible)) fact_keys_.insert(t.key);
}

std::vector<StyleSample> style_samples_of(const std::vector<std::string>& own_texts) {
  std::vector<StyleSample> out;
  out.reserve(own_texts.size());
  for (const std::string& t : own_texts) out.emplace_back(t);
  return out;
}

}  // namespace tarvion
