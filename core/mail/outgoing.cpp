/*
 * Reduces recipient texts to bare addresses. A text without "@" drops out of the list silently, so
 * the result can be shorter than the three inputs together.
 */
#include "mail/outgoing.hpp"

#include "base/unicode_text.hpp"

namespace tarvion {

std::optional<std::string> normalize_recipient(std::string_view recipient) {
  std::string_view part = recipient;
  if (auto lt = part.rfind('<'); lt != std::string_view::npos) part.remove_prefix(lt + 1);
  while (!part.empty() && part.back() == '>') part.remove_suffix(1);
  std::string address(trim_white(part));
  if (address.find('@') == std::string::npos) return std::nullopt;
  return address;
}

std::vector<std::string> outgoing_recipients(const Outgoing& message) {
  std::vector<std::string> out;
  for (const auto* list : {&message.to, &message.cc, &message.bcc})
    for (const auto& r : *list)
      if (auto a = normalize_recipient(r)) out.push_back(std::move(*a));
  return out;
}

}  // namespace tarvion
