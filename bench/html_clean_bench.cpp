// Cleaning time of 2 MB hostile HTML (deep nesting, unclosed and misnested elements, deep
// formatting over long text, dense markup, huge attribute lists, long values) beside the
// same run's floor: an ordinary 2 MB newsletter. Goal: every case under 200 ms.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "analysis/html_clean.hpp"
#include "bench_util.hpp"

namespace {

constexpr size_t kSize = 2 * 1024 * 1024;

std::string repeat(const std::function<std::string(size_t)>& piece, std::string tail = "x") {
  std::string s;
  for (size_t i = 0; s.size() < kSize; ++i) s += piece(i);
  return s + tail;
}

// 512 openings, then text to 2 MB.
std::string deep_then_text(const std::string& opening) {
  std::string s;
  for (int i = 0; i < 512; ++i) s += opening;
  return s + std::string(kSize - std::min(kSize, s.size()), 'x');
}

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
  const std::string newsletter = repeat([](size_t i) {
    return "<table width=600><tr><td><a href=\"https://obchod.example/p/" + std::to_string(i) +
           "\"><img src=\"https://cdn.example/i.jpg\" alt=\"Produkt\"></a></td><td><h3>Zľava " + std::to_string(i) +
           "</h3><p>Dobrý deň, <b>výhodné</b> ceny.</p></td></tr></table>";
  });
  std::string attrs = "<div";
  for (size_t i = 0; attrs.size() < kSize; ++i) attrs += " a" + std::to_string(i) + "=1";
  attrs += ">x</div>";
  struct Case {
    const char* name;
    std::string html;
  };
  std::vector<Case> cases = {
      {"deep <div> nesting", repeat([](size_t) { return "<div>"; })},
      {"deep table nesting", repeat([](size_t) { return "<table><tr><td>"; })},
      {"unclosed formatting, unique attributes", repeat([](size_t i) { return "<b id=" + std::to_string(i) + ">"; })},
      {"unclosed mixed inline", repeat([](size_t) { return "<span><i><u><font><em>t"; })},
      {"reopened formatting", repeat([](size_t i) {
         std::string s = "<div>";
         for (int k = 0; k < 12; ++k) s += "<b c=" + std::to_string(i * 12 + k) + ">";
         return s + "</div>x";
       })},
      {"misnested formatting", repeat([](size_t) { return "<b><p>x</b>y<i><div>z</i>"; })},
      {"misnested formatting, unique attributes", repeat([](size_t i) {
         return "<b id=" + std::to_string(i) + "><p>x</b><div><i class=" + std::to_string(i) + ">y</div>";
       })},
      {"unclosed links", repeat([](size_t i) { return "<a href=\"#" + std::to_string(i) + "\"><span>x"; })},
      {"links in links across blocks", repeat([](size_t) { return "<a href=x><div><a href=y>z</div>"; })},
      {"character references", repeat([](size_t) { return "&amp;&#x10FFFF;&lt;&nbsp;&notin;"; })},
      {"table parts outside tables", repeat([](size_t) { return "<tr><td>x<caption><col><tbody>y"; })},
      {"deep formatting, then text", deep_then_text("<b>")},
      {"formatting reopened deep, then text", deep_then_text("<div><b>x</div><div>")},
      {"dense flat markup", repeat([](size_t) { return "<span>x</span>"; })},
      {"stray table rows", repeat([](size_t) { return "<tr>x"; })},
      {"one tag, huge attribute list", attrs},
      {"long attribute value", "<a href=\"https://x.example/" + std::string(kSize, 'a') + "\" title=\"" +
                                   std::string(kSize / 2, 't') + "\">x</a>"},
  };
  const double floor = best_ms(newsletter);
  std::printf("%-40s %9.1f ms  (floor: ordinary 2 MB newsletter)\n", "newsletter", floor);
  for (const auto& c : cases) {
    double ms = best_ms(c.html);
    std::printf("%-40s %9.1f ms  %.1fx floor  goal 200 ms %s\n", c.name, ms, ms / floor, ms < 200 ? "ok" : "OVER");
  }
  return 0;
}
