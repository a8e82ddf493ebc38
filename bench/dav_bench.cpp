// Reading a large address-book REPORT reply: 2,000 cards in one multistatus (about
// 0.9 MiB), taken apart by the DAV readers and then into content lines. The floor is one
// plain pass over the same bytes (counting "<"), and libxml2's parse alone shows what the
// readers add on top of it.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <algorithm>

#include "dav/content_lines.hpp"
#include "dav/dav_xml.hpp"

namespace {

// Built once, on the first call, and kept for the whole run. Each bench calls this before its
// timed loop, so building the text never counts in the figures.
const std::string& report_reply() {
  static const std::string reply = [] {
    std::string out = R"(<?xml version="1.0" encoding="utf-8"?>
<multistatus xmlns="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav">)";
    // The 2000 here is also the number BM_AddressDataValues checks for; change both together.
    for (int i = 0; i < 2000; ++i) {
      std::string n = std::to_string(i);
      // Each card has 11 physical lines that unfold to 10: the NOTE goes on after a CRLF and two
      // spaces, the first marking the fold and the second belonging to the text. The escaped
      // commas and the &amp; in ORG give the unescaping steps something to do.
      out += "<response><href>/jana/kontakty/" + n + ".vcf</href><propstat><prop><getetag>\"e" + n +
             "\"</getetag><CR:address-data>BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + n +
             "\r\nFN:Ľubomír Kováč " + n + "\r\nN:Kováč;Ľubomír;;;\r\nEMAIL;TYPE=INTERNET:lubo" + n +
             "@firma.sk\r\nTEL;TYPE=CELL:+421 900 000 " + n + "\r\nORG:Firma &amp; syn s.r.o.;Predaj\r\n"
             "NOTE:Dlhá poznámka\\, ktorá sa zalomí na viac riadkov\\, ako to adresáre robia\r\n  s pokračovaním\r\n"
             "END:VCARD\r\n</CR:address-data></prop><status>HTTP/1.1 200 OK</status></propstat></response>";
    }
    return out + "</multistatus>";
  }();
  return reply;
}

void BM_FloorOnePass(benchmark::State& state) {
  const auto& reply = report_reply();
  for (auto _ : state) benchmark::DoNotOptimize(std::count(reply.begin(), reply.end(), '<'));
  // Bytes over all iterations, so the benches report throughput on the same input and can be
  // compared directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_FloorOnePass);

void BM_Libxml2ParseOnly(benchmark::State& state) {
  const auto& reply = report_reply();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(reply.data(), static_cast<int>(reply.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    // Freed inside the loop, so releasing the tree is part of the measured time and memory does
    // not grow with the iterations.
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_Libxml2ParseOnly)->Unit(benchmark::kMillisecond);

void BM_AddressDataValues(benchmark::State& state) {
  const auto& reply = report_reply();
  for (auto _ : state) {
    // The element is asked for by its local name, without the CR prefix the reply uses.
    auto cards = tarvion::multistatus_values(reply, "address-data");
    // Guards the figure: a reader that dropped cards would otherwise look faster.
    if (cards.size() != 2000) state.SkipWithError("cards lost");
    benchmark::DoNotOptimize(cards);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_AddressDataValues)->Unit(benchmark::kMillisecond);

void BM_ValuesAndContentLines(benchmark::State& state) {
  const auto& reply = report_reply();
  for (auto _ : state) {
    size_t lines = 0;
    // The values are extracted again in each iteration, so this time includes the work of
    // BM_AddressDataValues; the difference between the two is the cost of the content lines.
    for (const auto& card : tarvion::multistatus_values(reply, "address-data"))
      for (const auto& line : tarvion::unfold_content_lines(card))
        if (auto parsed = tarvion::parse_content_line(line)) {
          benchmark::DoNotOptimize(tarvion::unescape_text_value(parsed->value));
          ++lines;
        }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_ValuesAndContentLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
