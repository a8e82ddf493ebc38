#include "store/unfilled_threads.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace tarvion {

namespace {

// FNV-1a over the three texts, each ended by a byte no UTF-8 text holds, so that no two
// keys run into each other ("ab", "c" against "a", "bc").
uint64_t fnv(uint64_t h, std::string_view text) {
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ULL;
  return (h ^ 0xffu) * 0x100000001b3ULL;
}

// Notes taken after the sorted ones are looked through as they stand while they are few, and
// sorted in once they are many.
constexpr size_t kLooseNotes = 4096;

}  // namespace

uint64_t unfilled_thread_key(std::string_view account_id, std::string_view folder, std::string_view thread_id) {
  return fnv(fnv(fnv(0xcbf29ce484222325ULL, account_id), folder), thread_id);
}

void UnfilledThreads::noted(int64_t rowid, std::optional<uint64_t> key) {
  std::lock_guard g(m_);
  largest_ = std::max(largest_, rowid);
  if (key && rowid > dropped_) notes_.push_back({*key, rowid});
}

void UnfilledThreads::loaded(int64_t upto, int64_t largest, std::vector<Note> held) {
  std::erase_if(held, [upto](const Note& n) { return n.rowid <= upto; });
  std::sort(held.begin(), held.end());
  std::lock_guard g(m_);
  known_ = true;
  largest_ = std::max(largest_, largest);
  drop_upto(upto);  // the writer's notes so far: few beside the rows held
  if (const int64_t gone = dropped_; gone > upto)
    std::erase_if(held, [gone](const Note& n) { return n.rowid <= gone; });
  // The held rows and the writer's sorted notes, merged, then its loose ones after them.
  const auto loose = notes_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  if (sorted_ > 0) {
    std::vector<Note> merged;
    merged.reserve(held.size() + notes_.size());
    std::merge(held.begin(), held.end(), notes_.begin(), loose, std::back_inserter(merged));
    held = std::move(merged);
  }
  const size_t sorted = held.size();
  held.insert(held.end(), loose, notes_.end());
  notes_ = std::move(held);
  sorted_ = sorted;
}

void UnfilledThreads::filled(int64_t upto) {
  std::lock_guard g(m_);
  drop_upto(upto);
}

void UnfilledThreads::drop_upto(int64_t upto) {
  if (upto <= dropped_) return;
  dropped_ = upto;
  // Kept in their order, so the sorted ones stay sorted.
  size_t kept = 0, kept_sorted = 0;
  for (size_t i = 0; i < notes_.size(); ++i) {
    if (notes_[i].rowid <= upto) continue;
    if (i < sorted_) ++kept_sorted;
    notes_[kept++] = notes_[i];
  }
  notes_.resize(kept);
  sorted_ = kept_sorted;
  if (notes_.empty()) notes_.shrink_to_fit();  // a million notes of an older cache, gone once it is filled
}

std::optional<std::vector<std::vector<int64_t>>> UnfilledThreads::rows_of(std::span<const uint64_t> keys, int64_t upto,
                                                                          int64_t largest) const {
  std::lock_guard g(m_);
  // A snapshot older than the last drop may still need notes it took; rows above the largest
  // one noted were written by another connection, which calls no trigger of this one.
  if (!known_ || upto < dropped_ || largest > largest_) return std::nullopt;
  if (notes_.size() - sorted_ > kLooseNotes) {
    const auto loose = notes_.begin() + static_cast<std::ptrdiff_t>(sorted_);
    std::sort(loose, notes_.end());
    std::inplace_merge(notes_.begin(), loose, notes_.end());
    sorted_ = notes_.size();
  }
  std::vector<std::vector<int64_t>> out(keys.size());
  const std::unordered_set<uint64_t> asked(keys.begin(), keys.end());
  std::vector<Note> loose;
  for (size_t i = sorted_; i < notes_.size(); ++i)
    if (asked.contains(notes_[i].key)) loose.push_back(notes_[i]);
  for (size_t k = 0; k < keys.size(); ++k) {
    std::vector<int64_t>& rows = out[k];
    const auto sorted_end = notes_.begin() + static_cast<std::ptrdiff_t>(sorted_);
    for (auto it = std::lower_bound(notes_.begin(), sorted_end, Note{keys[k], INT64_MIN});
         it != sorted_end && it->key == keys[k]; ++it)
      if (it->rowid > upto) rows.push_back(it->rowid);
    for (const Note& n : loose)
      if (n.key == keys[k] && n.rowid > upto) rows.push_back(n.rowid);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  }
  return out;
}

size_t UnfilledThreads::size() const {
  std::lock_guard g(m_);
  return notes_.size();
}

}  // namespace tarvion
