#include "mail/uid_set.hpp"

#include <algorithm>

namespace tarvion {

std::vector<std::string> uid_ranges(std::span<const uint32_t> uids, std::size_t max_chars) {
  std::vector<uint32_t> sorted(uids.begin(), uids.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  std::vector<std::string> out;
  std::string piece;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    std::string range = std::to_string(sorted[i]);
    if (j > i) range += ":" + std::to_string(sorted[j]);
    if (!piece.empty() && piece.size() + 1 + range.size() > max_chars) out.push_back(std::move(piece)), piece.clear();
    if (!piece.empty()) piece.push_back(',');
    piece += range;
    i = j + 1;
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

std::string first_messages_set(uint32_t count) {
  if (count == 0) return {};
  return "1:" + std::to_string(count);
}

}  // namespace tarvion
