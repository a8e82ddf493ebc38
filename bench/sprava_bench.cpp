// Messages per second for parse + clean: the test fixtures, and one 2 MB HTML newsletter;
// and the risk score (visible text, links, all rules) of that newsletter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "analysis/html_clean.hpp"
#include "analysis/sprava.hpp"
#include "guard/spam.hpp"

namespace {

// Each directory entry is read whole into one string, in whatever order the iterator yields them.
// A missing folder throws from the iterator and ends the run. Binary mode hands the parser the
// bytes as stored, line ends included.
std::vector<std::string> fixtures() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(
           std::filesystem::path(TARVION_SOURCE_DIR) / "core/analysis/tests/data/eml")) {
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out.push_back(ss.str());
  }
  return out;
}

std::string newsletter() {
  std::string html = "<html><head><style>td{padding:4px}.c{color:#333}</style></head><body>";
  // The size is checked before each append, so the loop stops at the first table that reaches
  // 2,097,152 bytes and overshoots by less than one table. The counter gives each row its own link
  // and image address.
  for (int i = 0; html.size() < 2 * 1024 * 1024; ++i) {
    html += "<table width=600 cellpadding=0 style=\"border:0\"><tr><td class=c>"
            "<a href=\"https://obchod.example/p/" + std::to_string(i) +
            "?utm_source=news&amp;id=7\" onclick=\"t()\"><img src=\"https://cdn.example/i/" +
            std::to_string(i) + ".jpg\" width=120 alt=\"Produkt\"></a></td><td>"
            "<h3>Zľava na produkt č. " + std::to_string(i) +
            "</h3><p>Dobrý deň, ponúkame <b>výhodné</b> ceny &amp; dopravu zadarmo."
            "<!-- sledovanie --><span style=\"display:none\">skryté</span></p></td></tr></table>";
  }
  html += "</body></html>";
  // The empty line after the last header separates headers from body; 8bit fits because the HTML
  // goes in as raw UTF-8, unencoded.
  std::string raw = "From: Obchod <news@obchod.example>\r\nTo: jan@posta.sk\r\n"
                    "Subject: Novinky\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: text/html; charset=utf-8\r\n"
                    "Content-Transfer-Encoding: 8bit\r\n\r\n";
  return raw + html;
}

// One iteration handles the whole list, so items are iterations times messages: 3 iterations over
// 10 messages count as 30. Bytes are those of the raw messages, before parsing.
void parse_and_clean(benchmark::State& state, const std::vector<std::string>& messages) {
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& m : messages) {
      tarvion::MessageDetail d = tarvion::parse_message_detail(1, m, tarvion::TrustedServers{});
      // A message without an HTML part costs only its parse.
      if (d.html) d.html = tarvion::sanitize_html(*d.html);
      benchmark::DoNotOptimize(d);
      bytes += m.size();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * messages.size()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The argument is built before the timed loop starts, so reading the files is not measured.
void BM_Fixtures(benchmark::State& state) { parse_and_clean(state, fixtures()); }
void BM_Newsletter2MB(benchmark::State& state) { parse_and_clean(state, {newsletter()}); }

// Parsing and gathering the facts happen once, ahead of the loop; only the scoring is timed.
void BM_RiskNewsletter2MB(benchmark::State& state) {
  tarvion::MessageDetail d = tarvion::parse_message_detail(1, newsletter(), tarvion::TrustedServers{});
  tarvion::RiskFacts f = tarvion::risk_facts(d, false);
  for (auto _ : state) benchmark::DoNotOptimize(tarvion::assess_message_risk(f, 5));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_Fixtures);
BENCHMARK(BM_Newsletter2MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RiskNewsletter2MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
