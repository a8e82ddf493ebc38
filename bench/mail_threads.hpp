// Which thread each message of a large seeded folder belongs to, shaped as a real folder's
// threads are: most messages alone, some threads of 2-10, a few long discussions of 20-199,
// the members of each spread over days or weeks with other mail between them. Messages are
// numbered oldest first (1 … count); a message's thread is named by its oldest member.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tarvion::bench {

// The oldest member of each message's thread, by message number (index 0 unused); `per_day`
// messages arrive in a day. The same for every run and every standard library: only the
// engine's raw output is used, whose sequence the standard fixes.
inline std::vector<uint32_t> thread_roots(uint32_t count, uint32_t per_day) {
  std::vector<uint32_t> root(count + 1, 0);
  std::mt19937 rng(20261225);
  const auto unit = [&] { return static_cast<double>(rng() % 1'000'000) / 1'000'000.0; };
  // A gap between a thread's members in messages, spread evenly over the logarithm between
  // `low` and `high`: replies within the hour as often as within the week.
  const auto gap = [&](double low, double high) {
    return std::max<uint32_t>(1, static_cast<uint32_t>(low * std::pow(high / low, unit())));
  };
  for (uint32_t uid = 1; uid <= count; ++uid) {
    if (root[uid] != 0) continue;
    root[uid] = uid;
    const uint32_t kind = rng() % 1000;
    uint32_t size = 1;
    bool discussion = false;
    if (kind >= 999) {
      size = 20 + rng() % 180;
      discussion = true;
    } else if (kind >= 880) {
      size = 2;
      while (size < 10 && rng() % 100 < 45) ++size;
    }
    uint32_t at = uid;
    for (uint32_t member = 1; member < size; ++member) {
      // A discussion answers within minutes to a day; a short thread within the hour to three weeks.
      at += discussion ? gap(1, per_day) : gap(30, 21.0 * per_day);
      while (at <= count && root[at] != 0) ++at;
      if (at > count) break;
      root[at] = uid;
    }
  }
  return root;
}

// What thread_roots made, for the bench to print: messages alone, threads of 2-10 and longer,
// the longest, and the median span of a thread of two or more, in messages.
struct ThreadShape {
  uint32_t alone = 0, short_threads = 0, long_threads = 0, longest = 0, median_span = 0;
};

inline ThreadShape thread_shape(const std::vector<uint32_t>& root) {
  std::vector<uint32_t> size(root.size(), 0), newest(root.size(), 0);
  for (uint32_t uid = 1; uid < root.size(); ++uid) {
    ++size[root[uid]];
    newest[root[uid]] = uid;
  }
  ThreadShape s;
  std::vector<uint32_t> spans;
  for (uint32_t uid = 1; uid < root.size(); ++uid) {
    if (size[uid] == 1) ++s.alone;
    if (size[uid] >= 2) spans.push_back(newest[uid] - uid);
    if (size[uid] >= 2 && size[uid] <= 10) ++s.short_threads;
    if (size[uid] > 10) ++s.long_threads;
    s.longest = std::max(s.longest, size[uid]);
  }
  if (!spans.empty()) {
    std::nth_element(spans.begin(), spans.begin() + static_cast<long>(spans.size() / 2), spans.end());
    s.median_span = spans[spans.size() / 2];
  }
  return s;
}

}  // namespace tarvion::bench
