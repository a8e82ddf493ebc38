// Reading IMAP replies: a header-sync reply of many small FETCH responses, and one large
// message literal arriving in TLS-record-sized pieces.
#include <benchmark/benchmark.h>

#include "tarvion/imap/client.hpp"
#include "tarvion/imap/memory_stream.hpp"

namespace {

using namespace tarvion::imap;

std::string header_reply(int n) {
  std::string out;
  std::string header =
      "From: Jana Nova <jana@example.test>\r\nSubject: =?UTF-8?Q?Pozdrav_z_Tatier?=\r\n"
      "Date: Mon, 04 Mar 2024 10:00:00 +0100\r\nMessage-ID: <m@example.test>\r\n\r\n";
  // The literal's length is taken from the header itself: a reader counts bytes by it, and a wrong
  // count would misplace the closing parenthesis.
  for (int i = 1; i <= n; ++i)
    out += "* " + std::to_string(i) + " FETCH (UID " + std::to_string(1000 + i) +
           " FLAGS (\\Seen) RFC822.SIZE 4242 BODY[HEADER.FIELDS (FROM SUBJECT DATE CONTENT-TYPE MESSAGE-ID "
           "IN-REPLY-TO REFERENCES)] {" +
           std::to_string(header.size()) + "}\r\n" + header + ")\r\n";
  return out + "a1 OK Fetch completed.\r\n";
}

void run_fetch(benchmark::State& state, const std::string& reply, std::size_t chunk) {
  auto server = std::make_shared<MemoryStreamState>();
  server->input = reply;
  server->chunk = chunk;
  for (auto _ : state) {
    // Rewinding replays the same reply, and a new session goes with it, as the completion tag a1
    // is fixed in the text. Building the session is timed too.
    server->pos = 0;
    ImapSession s(ImapConnection(std::make_unique<MemoryStream>(server)));
    auto r = session_fetch(s, "1:*", "(UID BODY[])");
    if (!r) state.SkipWithError("fetch failed");
    benchmark::DoNotOptimize(r);
  }
  // Counts the whole reply, protocol framing included.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}

void BM_HeaderSync1000(benchmark::State& state) {
  // Static, since the library may call this function several times to settle the iteration count;
  // the reply is built once, outside the timed loop.
  static const std::string reply = header_reply(1000);
  run_fetch(state, reply, 16384);
}
BENCHMARK(BM_HeaderSync1000);

// Four times the rows of the smaller run, so a drop in bytes per second shows cost growing faster
// than the reply.
void BM_HeaderSync4000(benchmark::State& state) {
  static const std::string reply = header_reply(4000);
  run_fetch(state, reply, 16384);
}
BENCHMARK(BM_HeaderSync4000);

void BM_Message20MiB(benchmark::State& state) {
  static const std::string reply = [] {
    std::string body;
    while (body.size() < (20u << 20)) body += "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do.\r\n";
    // Lines of 66 bytes overshoot 20,971,520 by 46, so the literal announces the real size,
    // 20,971,566.
    return "* 1 FETCH (UID 7 BODY[] {" + std::to_string(body.size()) + "}\r\n" + body + ")\r\na1 OK done\r\n";
  }();
  run_fetch(state, reply, 16384);
}
BENCHMARK(BM_Message20MiB)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
