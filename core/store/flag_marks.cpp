/*
 * Numbers each marking call from one counter and keeps the marks while any watch is open. `watch`
 * hands out the counter's current value, which the caller passes to `since` to get the newer marks
 * and to `unwatch` to end. One mutex guards all of it.
 */
#include "store/flag_marks.hpp"

#include <algorithm>

namespace tarvion {

uint64_t FlagMarks::watch() {
  std::lock_guard lk(mutex_);
  watching_.insert(seq_);
  return seq_;
}

void FlagMarks::unwatch(uint64_t since) {
  std::lock_guard lk(mutex_);
  // Two watches can share a number, so only one entry is erased, by iterator.
  if (auto it = watching_.find(since); it != watching_.end()) watching_.erase(it);
  if (watching_.empty()) return kept_.clear();
  // A mark made before the oldest watch began is no sync's to put back.
  const uint64_t oldest = *watching_.begin();
  // With watches at 3 and 5, ending 3 drops marks numbered up to 5.
  std::erase_if(kept_, [&](const auto& e) { return e.second.seq <= oldest; });
}

void FlagMarks::mark(std::string_view account_id, std::string_view folder, std::span<const uint32_t> uids,
                     std::string_view column, bool value) {
  std::lock_guard lk(mutex_);
  if (watching_.empty() || uids.empty()) return;
  const uint64_t seq = ++seq_;
  for (uint32_t uid : uids) {
    Kept& k = kept_[Key{std::string(account_id), std::string(folder), uid}];
    k.seq = seq;
    (column == "flagged" ? k.flagged : k.seen) = std::pair(seq, value);
  }
}

std::vector<FlagMark> FlagMarks::since(std::string_view account_id, std::string_view folder, uint64_t since) const {
  std::lock_guard lk(mutex_);
  std::vector<FlagMark> out;
  // Each flag has its own number: starred at 4 and read at 6, `since` 5 returns only `seen`.
  const auto newer = [&](const std::optional<std::pair<uint64_t, bool>>& f) -> std::optional<bool> {
    if (f && f->first > since) return f->second;
    return std::nullopt;
  };
  // UID 0 sorts first within a folder, and a folder's keys are adjacent, so the scan stops at the
  // first foreign key.
  for (auto it = kept_.lower_bound(Key{std::string(account_id), std::string(folder), 0}); it != kept_.end(); ++it) {
    const auto& [acc, box, uid] = it->first;
    if (acc != account_id || box != folder) break;
    if (it->second.seq <= since) continue;
    out.push_back(FlagMark{uid, newer(it->second.seen), newer(it->second.flagged)});
  }
  return out;
}

}  // namespace tarvion
