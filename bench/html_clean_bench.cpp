// Cleaning time of 2 MB hostile HTML (deep nesting, unclosed and misnested elements, deep
// formatting over long text, dense markup, huge attribute lists, long values, many links)
// beside the same run's floor: an ordinary 2 MB newsletter. Goal: every case under 200 ms.
#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/html_clean.hpp"
#include "bench_util.hpp"
#include "hostile_html.hpp"

namespace {

constexpr size_t kSize = 2 * 1024 * 1024;

double best_ms(const std::string& html) {
  double best = 1e18;
  for (int i = 0; i < 3; ++i) {
    auto t = tarvion::bench::Clock::now();
    std::string out = tarvion::sanitize_html(html);
    best = std::min(best, tarvion::bench::ms_since(t));
    if (out.size() > html.size() * 2) std::printf("unexpected growth\n");
  }
  return best;
}

}  // namespace

int main() {
  const double floor = best_ms(tarvion::bench::newsletter_html(kSize));
  std::printf("%-40s %9.1f ms  (floor: ordinary 2 MB newsletter)\n", "newsletter", floor);
  for (const auto& c : tarvion::bench::hostile_html(kSize)) {
    double ms = best_ms(c.html);
    std::printf("%-40s %9.1f ms  %.1fx floor  goal 200 ms %s\n", c.name.c_str(), ms, ms / floor,
                ms < 200 ? "ok" : "OVER");
  }
  return 0;
}
