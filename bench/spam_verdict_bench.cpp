// The spam verdict of the large HTML message mailbox_bench opens (1,600 paragraphs with a
// link each, cleaned as get_message cleans it), without a server: the first call in the
// process (patterns not yet built) and the median of warm calls, for the verdict as a whole
// and for its visible-text step alone. The floor, measured in the same run, is one
// hand-written pass that drops every tag of the same HTML. The same for the densest of the
// hostile messages mailbox_bench opens (flat markup, one element every 14 bytes).
//
//   cmake --build build --target spam_verdict_bench && build/bench/spam_verdict_bench
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/html_clean.hpp"
#include "bench_util.hpp"
#include "guard/safe_text.hpp"
#include "guard/spam.hpp"
#include "hostile_html.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;

std::string large_html() {
  std::string h = "<html><body>";
  for (int i = 0; i < 1600; ++i)
    h += "<p class=\"x\">Riadok " + std::to_string(i) + " <a href=\"https://example.test/" +
         std::to_string(i) + "\">odkaz</a></p>\n";
  return h + "</body></html>\n";
}

std::string without_tags(const std::string& html) {
  std::string out;
  out.reserve(html.size());
  bool in_tag = false;
  for (char c : html) {
    if (c == '<') in_tag = true;
    if (!in_tag) out += c;
    if (c == '>') in_tag = false;
  }
  return out;
}

template <class F>
double time_once(F&& f) {
  auto t = Clock::now();
  f();
  return ms_since(t);
}

template <class F>
double warm_median(F&& f) {
  std::vector<double> v;
  for (int i = 0; i < 15; ++i) v.push_back(time_once(f));
  return median(v);
}

// The size of mailbox_bench's hostile HTML.
constexpr size_t kHostileHtmlBytes = 1'500'000;

std::string dense_html() {
  for (auto& c : hostile_html(kHostileHtmlBytes))
    if (c.name == "dense flat markup") return std::move(c.html);
  return {};
}

size_t measure(const std::string& html) {
  RiskFacts facts;
  facts.subject = "Velka";
  facts.html = sanitize_html(html);
  size_t sink = 0;
  double first_verdict = time_once([&] { sink += assess_message_risk(facts, 5).skore; });
  double warm_verdict = warm_median([&] { sink += assess_message_risk(facts, 5).skore; });
  double warm_text = warm_median([&] { sink += html_to_safe_text(facts.html).text.size(); });
  double floor = warm_median([&] { sink += without_tags(facts.html).size(); });
  std::printf("spam verdict of a %zu-byte cleaned HTML message\n", facts.html.size());
  std::printf("  floor (one pass dropping the tags)  %8.2f ms\n", floor);
  std::printf("  verdict, first call in the process  %8.2f ms = %.1fx\n", first_verdict,
              first_verdict / floor);
  std::printf("  verdict, warm (median of 15)        %8.2f ms = %.1fx\n", warm_verdict,
              warm_verdict / floor);
  std::printf("  visible text alone, warm            %8.2f ms = %.1fx\n", warm_text, warm_text / floor);
  return sink;
}

}  // namespace

int main() {
  size_t sink = measure(large_html());
  sink += measure(dense_html());
  return sink == 0;
}
