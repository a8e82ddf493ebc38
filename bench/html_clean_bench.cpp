// Cleaning time of 2 MB hostile HTML (deep nesting, unclosed and misnested elements, deep
// formatting over long text, dense markup, huge attribute lists, long values, many links)
// beside two floors of the same run: an ordinary 2 MB newsletter, and a plain parse of the
// same bytes once bounded, text and all (what the parser did before its long runs of text
// were given as stand-ins); beside it the parse the cleaner makes now, of the bounded bytes
// with the stand-ins. With each, the peak memory growth of the cleaning beside the input's
// size. Goal: every case under 200 ms, the memory within 2x the input.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/html_bound.hpp"
#include "analysis/html_clean.hpp"
#include "analysis/html_parse.hpp"
#include "bench_util.hpp"
#include "hostile_html.hpp"

namespace {

using tarvion::bench::Clock;
using tarvion::bench::ms_since;

constexpr size_t kSize = 2 * 1024 * 1024;

template <class F>
double best_ms(F run) {
  double best = 1e18;
  for (int i = 0; i < 3; ++i) {
    auto t = Clock::now();
    run();
    best = std::min(best, ms_since(t));
  }
  return best;
}

double clean_ms(const std::string& html) {
  return best_ms([&] {
    std::string out = tarvion::sanitize_html(html);
    if (out.size() > html.size() * 2) std::printf("unexpected growth\n");
  });
}

// The plain parse of the bounded text.
double parse_ms(const std::string& html) {
  const std::string bounded = tarvion::bound_html(html);
  return best_ms([&] { const tarvion::ParsedHtml parsed(bounded); });
}

// The parse of the bounded text with its stand-ins, the parser's own share of a cleaning.
double stood_in_parse_ms(const std::string& html) {
  const tarvion::BoundHtml bounded = tarvion::bound_html_standing_in(html);
  return best_ms([&] { const tarvion::ParsedHtml parsed(bounded.html); });
}

// Peak resident growth of one cleaning, in bytes.
double clean_peak(const std::string& html) {
  malloc_trim(0);  // what earlier cases freed would otherwise hide this one's growth
  const double before = tarvion::bench::resident_mib();
  tarvion::bench::reset_peak();
  std::string out = tarvion::sanitize_html(html);
  return (tarvion::bench::peak_mib() - before) * 1048576.0;
}

}  // namespace

int main() {
  const std::string newsletter = tarvion::bench::newsletter_html(kSize);
  const double floor = clean_ms(newsletter);
  std::printf("%-40s %9.1f ms  (floor: ordinary 2 MB newsletter)  plain parse %7.1f ms, with stand-ins %7.1f ms\n",
              "newsletter", floor, parse_ms(newsletter), stood_in_parse_ms(newsletter));
  std::printf("%-40s %9s %12s %16s %16s %22s\n", "case", "clean", "x newsletter", "plain parse", "stand-ins' parse",
              "peak growth / input");
  for (const auto& c : tarvion::bench::hostile_html(kSize)) {
    const double ms = clean_ms(c.html);
    const double parse = parse_ms(c.html);
    const double stood = stood_in_parse_ms(c.html);
    const double peak = clean_peak(c.html) / static_cast<double>(c.html.size());
    std::printf("%-40s %6.1f ms %11.1fx %8.1f ms %5.1fx %16.1f ms %18.2fx  %s\n", c.name.c_str(), ms, ms / floor, parse,
                ms / std::max(parse, 0.001), stood, peak, ms < 200 && peak <= 2 ? "ok" : "OVER");
  }
  return 0;
}
