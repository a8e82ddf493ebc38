// Building the outgoing message: a short mail, and the largest the composer allows
// (25 MiB of attachments, as Base64 text in the record).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "mail/html_text_part.hpp"
#include "mail/smtp_message.hpp"

namespace {

std::string base64_of_size(size_t bytes) {
  std::string out((bytes + 2) / 3 * 4, 'A');
  for (size_t i = 0; i < out.size(); i += 7) out[i] = 'Q';
  return out;
}

tarvion::Outgoing letter() {
  tarvion::Outgoing m;
  m.to = {"Ján Novák <jan@example.sk>"};
  m.subject = "Stretnutie v piatok";
  std::string html;
  for (int i = 0; i < 40; ++i) html += "<p>Dobrý deň, posielam <b>podklady</b> k stretnutiu&nbsp;č. " + std::to_string(i) + ".</p>";
  m.html = html;
  return m;
}

void BM_BuildLetter(benchmark::State& state) {
  auto m = letter();
  for (auto _ : state) {
    auto built = tarvion::build_outgoing_message({"Peter", "peter@example.sk"}, m, std::chrono::system_clock::now());
    benchmark::DoNotOptimize(built);
  }
}
BENCHMARK(BM_BuildLetter);

void BM_Build25MiBAttachments(benchmark::State& state) {
  auto m = letter();
  for (int i = 0; i < 5; ++i) m.attachments.push_back({"subor" + std::to_string(i) + ".bin", "application/octet-stream", base64_of_size(5 << 20)});
  for (auto _ : state) {
    auto built = tarvion::build_outgoing_message({"Peter", "peter@example.sk"}, m, std::chrono::system_clock::now());
    benchmark::DoNotOptimize(built);
    state.counters["message_MiB"] = built ? static_cast<double>(built->bytes.size()) / (1 << 20) : 0;
  }
}
BENCHMARK(BM_Build25MiBAttachments)->Unit(benchmark::kMillisecond);

void BM_HtmlToTextPart(benchmark::State& state) {
  auto m = letter();
  for (auto _ : state) benchmark::DoNotOptimize(tarvion::html_to_text_part(m.html));
}
BENCHMARK(BM_HtmlToTextPart);

}  // namespace

BENCHMARK_MAIN();
