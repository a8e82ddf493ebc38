/*
 * Writes UID lists as compact set text and checks a server's set text against the UIDs asked for.
 * Writing sorts a copy, joins runs and packs them into pieces. Checking parses each piece and
 * looks up its numbers one by one.
 */
#include "mail/uid_set.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/ascii.hpp"

namespace tarvion {

std::vector<std::string> uid_ranges(std::span<const uint32_t> uids, std::size_t max_chars) {
  std::vector<uint32_t> sorted(uids.begin(), uids.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  std::vector<std::string> out;
  std::string piece;
  // Each pass takes one run, i to j. After deduplication 4294967295 can only be the last element,
  // so the + 1 below never wraps.
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    std::string range = std::to_string(sorted[i]);
    if (j > i) range += ":" + std::to_string(sorted[j]);
    // The extra 1 is the comma. A range longer than max_chars still goes out whole, as a piece of
    // its own.
    if (!piece.empty() && piece.size() + 1 + range.size() > max_chars) out.push_back(std::move(piece)), piece.clear();
    if (!piece.empty()) piece.push_back(',');
    piece += range;
    i = j + 1;
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

namespace {
std::optional<uint32_t> set_number(std::string_view s) {
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be a decimal number from 1 to 4294967295, so "*", "0" and "12x" are
  // refused.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v == 0) return std::nullopt;
  return v;
}
}  // namespace

bool uid_set_within(std::string_view set, const std::set<uint32_t>& asked) {
  for (std::string_view piece : split_on(set, ',')) {
    const auto colon = piece.find(':');
    auto lo = set_number(piece.substr(0, colon));
    auto hi = colon == std::string_view::npos ? lo : set_number(piece.substr(colon + 1));
    if (!lo || !hi) return false;
    if (*lo > *hi) std::swap(lo, hi);
    // A range wider than the UIDs asked for names one that was not.
    if (uint64_t{*hi} - *lo >= asked.size()) return false;
    // The counter is 64-bit because a 32-bit one would wrap after 4294967295 and never end the
    // loop.
    for (uint64_t u = *lo; u <= *hi; ++u)
      if (!asked.contains(static_cast<uint32_t>(u))) return false;
  }
  return !set.empty();
}

std::string first_messages_set(uint32_t count) {
  if (count == 0) return {};
  return "1:" + std::to_string(count);
}

}  // namespace tarvion
