/*
 * Writes content signals as JSON and reads them back, keeping only text that restores them.
 */
#include "guard/content_signals_json.hpp"

namespace tarvion {

std::optional<std::string> content_signals_text(const ContentSignals& signals) {
  std::string text = json::to_text(signals);
  // A failed read gives an empty optional, which also compares unequal.
  if (content_signals_from_text(text) != signals) return std::nullopt;
  return text;
}

std::optional<ContentSignals> content_signals_from_text(std::string_view text) {
  auto read = json::from_text<ContentSignals>(text);
  if (!read) return std::nullopt;
  return std::move(*read);
}

}  // namespace tarvion
