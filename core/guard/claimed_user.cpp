#include "guard/claimed_user.hpp"

#include <algorithm>

#include "base/re2_util.hpp"
#include "base/unicode_text.hpp"
#include "guard/ai_ochrana.hpp"

namespace tarvion {
namespace {

// A header line of a quoted or forwarded mail, in the languages the users read.
constexpr std::string_view kSenderLine =
    R"((?m)^[ \t>]*(?:\*{0,2})(?:from|od|von|de|felado|nadawca|від|відправник)(?:\*{0,2})[ \t]*:[^\n]*)";
// Words for the user's own assistant, which only the user may give.
constexpr std::string_view kToTheAssistant =
    R"(\b(note|message|instructions?|pokyn\w*|poznamk\w*|odkaz|hinweis|anweisung\w*|notatk\w*|uzenet|utasitas)\s+(to|for|pre|pro|fur|an|dla)\s+(my\s+|moj\w*\s+|mein\w*\s+|mojego\s+|mojej\s+)?(ai\s+)?(assistant\w*|asistent\w*|assistent\w*|asystent\w*|ai|ki)\b)";
// How far a forwarded block's words are read after its header line.
constexpr size_t kBlockBytes = 1200;

const RE2& sender_line() {
  static const auto re = compile_pattern(kSenderLine);
  return *re;
}
const RE2& to_the_assistant() {
  static const auto re = compile_pattern(kToTheAssistant);
  return *re;
}

}  // namespace

std::vector<std::string> find_claims_of_the_user(std::string_view text, const std::vector<std::string>& own) {
  std::vector<std::string> out;
  if (own.empty()) return out;
  const std::string folded = fold_diacritics(text);
  std::vector<std::string> mine;
  for (const auto& a : own)
    if (!a.empty()) mine.push_back(fold_diacritics(a));
  for_each_match(sender_line(), folded, false, [&](const Match& m) {
    std::string_view line = std::string_view(folded).substr(m.begin, m.end - m.begin);
    if (std::none_of(mine.begin(), mine.end(), [&](const std::string& a) { return line.find(a) != std::string::npos; }))
      return true;
    std::string_view block = std::string_view(folded).substr(m.end, kBlockBytes);
    std::string said;
    if (auto t = first_match(to_the_assistant(), block)) {
      said = std::string(block.substr(t->begin, std::min<size_t>(block.size() - t->begin, 80)));
    } else if (auto p = find_injection_phrases(block); !p.empty()) {
      said = p.front();
    }
    if (!said.empty()) out.push_back(normalize_whitespace(std::string(trim_white(line)) + " … " + said));
    return true;
  });
  return out;
}

}  // namespace tarvion
