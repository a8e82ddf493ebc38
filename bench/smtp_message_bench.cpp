// Building the outgoing message: a short mail, and the largest the composer allows
// (25 MiB of attachments, as Base64 text in the record). Sending that message at once
// does all its work on this side (the build, the outbox row with its JSON text and its
// bytes, the row removed again) before the server, here a closed port, says no; its floor
// is copying the attachments' text once into a message of the built size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "mail/html_text_part.hpp"
#include "mail/outbox_send.hpp"
#include "mail/smtp_message.hpp"
#include "store/store.hpp"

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

tarvion::Outgoing largest() {
  auto m = letter();
  for (int i = 0; i < 5; ++i) m.attachments.push_back({"subor" + std::to_string(i) + ".bin", "application/octet-stream", base64_of_size(5 << 20)});
  return m;
}

void BM_Build25MiBAttachments(benchmark::State& state) {
  auto m = largest();
  for (auto _ : state) {
    auto built = tarvion::build_outgoing_message({"Peter", "peter@example.sk"}, m, std::chrono::system_clock::now());
    benchmark::DoNotOptimize(built);
    state.counters["message_MiB"] = built ? static_cast<double>(built->bytes.size()) / (1 << 20) : 0;
  }
}
BENCHMARK(BM_Build25MiBAttachments)->Unit(benchmark::kMillisecond);

void BM_SendAtOnce25MiBToAClosedPort(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tarvion-send-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    auto store = tarvion::open_store(dir / "tarvion.sqlite");
    if (!store) {
      state.SkipWithError("store");
      return;
    }
    tarvion::Account account;
    account.id = "bench";
    account.name = "Peter";
    account.email = "peter@example.sk";
    account.smtp_host = "127.0.0.1";
    account.smtp_port = 1;  // nothing listens: refused at once
    tarvion::OutboxSendServices services;
    services.send.secret = [](const tarvion::Account&) -> tarvion::Result<std::string> { return std::string("x"); };
    auto m = largest();
    for (auto _ : state) {
      auto sent = tarvion::send_recorded(*store, account, m, std::nullopt, services);
      benchmark::DoNotOptimize(sent);
      if (sent) state.SkipWithError("a closed port took the message");
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_SendAtOnce25MiBToAClosedPort)->Unit(benchmark::kMillisecond);

// The floor of both 25 MiB figures: each attachment's text copied once into a message of
// the built size.
void BM_Floor25MiBCopiedOnce(benchmark::State& state) {
  auto m = largest();
  for (auto _ : state) {
    std::string out;
    out.reserve(36u << 20);
    for (const auto& a : m.attachments) out.append(a.data);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Floor25MiBCopiedOnce)->Unit(benchmark::kMillisecond);

void BM_HtmlToTextPart(benchmark::State& state) {
  auto m = letter();
  for (auto _ : state) benchmark::DoNotOptimize(tarvion::html_to_text_part(m.html));
}
BENCHMARK(BM_HtmlToTextPart);

}  // namespace

BENCHMARK_MAIN();
