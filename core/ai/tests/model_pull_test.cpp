/*
 * Follows a model download from the runtime's JSON lines to the events and sentences the user
 * gets. Bytes go into a stream that cuts them into lines, skips the unreadable ones and passes
 * progress on at a limited rate through a callback. An error line or invalid UTF-8 ends the stream
 * with a text in error(). Time is handed in with each call, so the throttle is tested without
 * waiting. The last tests pin how transport failures are worded and which of them count as out of
 * reach.
 */
#include <gtest/gtest.h>

#include "ai/model_pull.hpp"
#include "ai/runtime_agent.hpp"

namespace tarvion {
namespace {

using OrderedJson = nlohmann::ordered_json;
using std::chrono::milliseconds;

TEST(PullPayload, FiguresAreRoundedToOneDecimal) {
  struct Case {
    PullLine line;
    // Expected figures: percent, then megabytes done and in all. A megabyte is 1048576 bytes here,
    // so 1572864 gives 1.5. 1 of 3 gives 33.3, 5 of 3 is held at 100, and a total of 0 or no
    // counts at all give 0 instead of a division by zero.
    double percent, hotovo, spolu;
  } cases[] = {
      {{"x", 1, 3, {}}, 33.3, 0, 0},
      {{"x", 2, 3, {}}, 66.7, 0, 0},
      {{"x", 5, 3, {}}, 100, 0, 0},
      {{"x", 1572864, 3145728, {}}, 50, 1.5, 3},
      {{"x", 100, 0, {}}, 0, 0, 0},
      {{"len stav", {}, {}, {}}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    OrderedJson p = pull_progress_payload("m", c.line);
    // The dumped texts are compared, not the values, so the order of the keys and the form of the
    // numbers (0.0, not 0) are part of the contract.
    EXPECT_EQ(p.dump(), OrderedJson({{"hotovo_mb", c.hotovo}, {"model", "m"}, {"percent", c.percent},
                              {"spolu_mb", c.spolu}, {"status", *c.line.status}})
                            .dump());
  }
  EXPECT_EQ(pull_progress_payload("m", {}).dump(),
            R"({"hotovo_mb":0.0,"model":"m","percent":0.0,"spolu_mb":0.0,"status":""})");
  // The percent is 100 with an error too; status and chyba tell the two endings apart.
  EXPECT_EQ(pull_final_payload("m", std::nullopt).dump(), R"({"chyba":null,"model":"m","percent":100.0,"status":"hotovo"})");
  EXPECT_EQ(pull_final_payload("m", "zle").dump(), R"({"chyba":"zle","model":"m","percent":100.0,"status":"chyba"})");
}

TEST(PullLines, UnreadableLinesAreSkipped) {
  // Besides broken JSON, a line is refused when it is not an object, when a count is negative or
  // fractional, or when a key comes twice.
  for (const char* bad : {"", "   ", "nie json", "[1]", R"({"completed":-1})", R"({"completed":1.5})",
                          R"({"status":"a","status":"b"})"})
    EXPECT_FALSE(read_pull_line(bad)) << bad;
  // A null counts as an absent field, not as an error, and spaces around the object do no harm.
  auto nulls = read_pull_line(R"( {"status":null,"completed":null,"total":7,"digest":"x"} )");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->status);
  EXPECT_EQ(nulls->total, 7u);
}

// The callback keeps a pointer to this object, so a Recorded must stay in place and outlive the
// streams that emit into it.
struct Recorded {
  std::vector<OrderedJson> events;
  PullEmit emit() {
    return [this](const OrderedJson& j) { events.push_back(j); };
  }
};

TEST(PullStreamThrottle, FirstLineThenEveryQuarterSecondButCompletedStepsAtOnce) {
  Recorded r;
  const SteadyTime t0{};
  PullStream s("m", r.emit(), t0);
  auto line = [](int c, int t) { return R"({"status":"s","completed":)" + std::to_string(c) + R"(,"total":)" + std::to_string(t) + "}\n"; };
  // Lines every 100 ms, split across pieces at odd places.
  std::string all;
  for (int i = 0; i < 7; ++i) all += line(i, 10);
  size_t at = 0;
  for (int i = 0; i < 7; ++i) {
    // The piece runs up to and including the next newline, so piece i carries count i of 10 and
    // arrives at 100 * i ms.
    size_t next = all.find('\n', at) + 1;
    ASSERT_TRUE(s.feed(std::string_view(all).substr(at, next - at), t0 + milliseconds(100 * i)));
    at = next;
  }
  // t=0 sent, 100/200 skipped, 300 sent, 400/500 skipped, 600 sent.
  ASSERT_EQ(r.events.size(), 3u);
  // The second event is the line of 300 ms, 3 of 10.
  EXPECT_EQ(r.events[1]["percent"], 30.0);
  // 50 ms after the last event the throttle would hold this line back; 10 of 10 goes through and
  // becomes the fourth event.
  ASSERT_TRUE(s.feed(line(10, 10), t0 + milliseconds(650)));  // complete: always
  ASSERT_TRUE(s.feed(line(1, 20), t0 + milliseconds(800)));   // 150 ms after it: skipped
  // 350 ms after the last event the throttle is open, so the count stays at 4 because nothing here
  // is readable: a garbage line, a blank one and the first ten characters of a line still waiting
  // for its end.
  ASSERT_TRUE(s.feed("garbage\n\r\n" + line(2, 20).substr(0, 10), t0 + milliseconds(1000)));
  EXPECT_EQ(r.events.size(), 4u);
  ASSERT_TRUE(s.finish(t0 + milliseconds(1000)));  // the unfinished line is unreadable
  EXPECT_EQ(r.events.size(), 4u);
}

TEST(PullStreamThrottle, ErrorLineEndsWithoutProgressAndBadUtf8Breaks) {
  Recorded r;
  PullStream s("m", r.emit(), SteadyTime{});
  // The error wins over the status in the same line: feed returns false and no progress event goes
  // out.
  EXPECT_FALSE(s.feed("{\"status\":\"pulling\",\"error\":\"pull model manifest: file does not exist\"}\n", SteadyTime{}));
  EXPECT_EQ(s.error(), "Ollama ohlásila chybu — skontroluj model v Nastavenia → AI alebo Ollamu reštartuj "
                      "(„pull model manifest: file does not exist“)");
  EXPECT_TRUE(r.events.empty());
  PullStream u("m", r.emit(), SteadyTime{});
  // C3 opens a two-byte character and a quote cannot follow it. Bad encoding ends the stream,
  // whereas a line of readable text that is not JSON is merely skipped.
  EXPECT_FALSE(u.feed("{\"status\":\"\xC3\"}\n", SteadyTime{}));
  EXPECT_EQ(u.error(),
            "odpoveď Ollamy sa nedá prečítať — skús to znova; ak sa to opakuje, aktualizuj Ollamu "
            "(„stream did not contain valid UTF-8“)");
}

// What the runtime's failures tell the user: a runtime that answered too much is running,
// and a download that stalled is not one that broke; the library's words stay quoted.
TEST(RuntimeFailureTexts, EachFailureItsOwnSlovakSentence) {
  using http::Failure;
  using http::FailureKind;
  EXPECT_EQ(runtime_unreachable(Failure{FailureKind::TooLong, "reply longer than 67108864 bytes", 200}).text,
            "Ollama odpovedala, ale odpoveď je dlhšia, ako Tarvion prijme — skús kratší text alebo iný model v "
            "Nastavenia → AI („reply longer than 67108864 bytes“)");
  EXPECT_EQ(runtime_unreachable(Failure{FailureKind::Transport, "Couldn't connect to server"}).text,
            "Ollama neodpovedá — spusti ju alebo skontroluj jej adresu v Nastavenia → AI („Couldn't connect to "
            "server“)");
  EXPECT_EQ(download_broken(Failure{FailureKind::TimedOut, "Operation too slow", 200}).text,
            "sťahovanie modelu sa zastavilo: dlho neprišli žiadne dáta — skontroluj pripojenie na internet a spusti "
            "sťahovanie znova („Operation too slow“)");
  EXPECT_EQ(download_broken(Failure{FailureKind::Transport, "transfer closed", 200}).text,
            "sťahovanie modelu sa prerušilo — spusti sťahovanie znova; ak sa to opakuje, reštartuj Ollamu "
            "(„transfer closed“)");
}

// A runtime that did not answer in time (a model still loading, a busy machine) may answer the
// next call: it is offered again, as a runtime that does not answer at all; one that answered
// too much is not.
TEST(RuntimeFailureTexts, WhatMayPassByItselfIsOfferedAgain) {
  using http::Failure;
  using http::FailureKind;
  struct Case {
    Failure failure;
    ErrorKind kind;
  };
  const Case cases[] = {
      {Failure{FailureKind::TimedOut, "Operation timed out after 180000 milliseconds"}, ErrorKind::OutOfReach},
      {Failure{FailureKind::Transport, "Couldn't connect to server"}, ErrorKind::OutOfReach},
      {Failure{FailureKind::TooLong, "reply longer than 67108864 bytes", 200}, ErrorKind::Other},
  };
  // The kind is taken from the finished error, so this also covers what runtime_unreachable puts
  // into it and not just the failure's own kind.
  for (const Case& c : cases) EXPECT_EQ(decided_kind(runtime_unreachable(c.failure)), c.kind) << c.failure.description;
}

}  // namespace
}  // namespace tarvion
