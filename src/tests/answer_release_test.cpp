// What a long call leaves behind is not paid for by the calls after it: neither on the main
// loop (its answer let go there) nor on the worker that ran it (its frees left for the next
// allocation there).
#include <gtest/gtest.h>
#include <glib.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app.hpp"
#include "dispatch.hpp"
#include "shell/plugins.hpp"

namespace {

// An answer of this many bytes, or its text, is watched as it is freed (no other block of
// the suite has such a size): its free waits, as the free of a long list's answer takes a
// while, until the test lets it go or a bound passes.
constexpr std::size_t kWatchedBytes = 3 * 1024 * 1024 + 17;

struct WatchedFree {
  std::atomic<bool> armed = false;
  std::atomic<std::size_t> low = 0, high = 0;  // the sizes watched
  std::atomic<bool> freed = false;
  std::atomic<bool> on_main = false;
  std::atomic<bool> let_go_in_time = false;
  std::thread::id main = std::this_thread::get_id();
  std::shared_future<void> let_go;
};
WatchedFree watched;

}  // namespace

// Under AddressSanitizer its own allocator pairs every new with its delete: no watch there.
#if !defined(__SANITIZE_ADDRESS__)
void operator delete(void* p, std::size_t n) noexcept {
  if (n >= watched.low && n <= watched.high && watched.armed.exchange(false)) {
    watched.on_main = std::this_thread::get_id() == watched.main;
    watched.let_go_in_time = watched.let_go.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    watched.freed = true;
  }
  std::free(p);
}
void operator delete(void* p) noexcept { std::free(p); }
#endif

namespace tarvion::app {
namespace {

struct AnswerRelease : ::testing::Test {
  App app{shell::build_app_config()};
  AnswerRelease() {
    shell::register_plugins(app);
    app.commands.add("probe_long_answer", Run::Async,
                     [](Invocation&) -> Answer { return written_json(std::vector<std::uint8_t>(kWatchedBytes, '1')); });
    app.commands.add("probe_short", Run::Async, [](Invocation&) -> Answer { return 1; });
  }
};

// A short call sent once a long answer is out is answered while that answer is still being
// freed, for a transport given the value and for one given the text: before, the main loop
// freed it (and wrote the text) and every answer waited for as long as that took.
TEST_F(AnswerRelease, AShortCallIsAnsweredWhileALongAnswerIsFreed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the free is watched through operator delete, which the sanitizer owns";
#endif
  const std::string_view head = R"({"ok":)";
  struct Case {
    const char* name;
    bool as_text;
    std::size_t low, high;  // the size of the block whose free is watched
  };
  for (const Case& c : {Case{"value", false, kWatchedBytes, kWatchedBytes},
                        Case{"text", true, kWatchedBytes + 1, kWatchedBytes + 64}}) {
    std::promise<void> let_go;
    watched.main = std::this_thread::get_id();
    watched.let_go = let_go.get_future().share();
    watched.freed = false;
    watched.low = c.low;
    watched.high = c.high;
    watched.armed = true;
    bool long_answered = false, short_answered = false;
    Call long_call{"probe_long_answer", Json::object(), nullptr};
    if (c.as_text) {
      long_call.respond_text = [&](std::string& text) {
        EXPECT_EQ(text.size(), kWatchedBytes + head.size() + 1);
        EXPECT_TRUE(text.starts_with(head) && text.ends_with("1}"));
        long_answered = true;
      };
    } else {
      long_call.respond = [&](const Answer& a) {
        EXPECT_TRUE(a);  // read where it is, never copied: a copy would be freed here
        long_answered = true;
      };
    }
    dispatch(app, std::move(long_call));
    while (!long_answered) g_main_context_iteration(nullptr, TRUE);
    dispatch(app, Call{"probe_short", Json::object(), nullptr, [&](const Answer& a) {
                         EXPECT_TRUE(a);
                         short_answered = true;
                         let_go.set_value();
                       }});
    while (!short_answered || !watched.freed) g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(watched.let_go_in_time) << c.name << ": the short call waited for the long answer's free";
    EXPECT_FALSE(watched.on_main) << c.name;
  }
}

// A long answer's follow-up starts once the answer is let go, not beside its free: a sync's
// follow-up allocating while a cached 100,000-row answer was freed left its blocks among the
// freed ones, and 40 MiB stayed resident for good.
TEST_F(AnswerRelease, AFollowUpStartsOnceItsAnswerIsLetGo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the free is watched through operator delete, which the sanitizer owns";
#endif
  std::atomic<bool> followed = false, freed_first = false;
  app.commands.add("probe_long_then_more", Run::Async, [&](Invocation& inv) -> Answer {
    inv.after = [&] {
      freed_first = watched.freed.load();
      followed = true;
    };
    return written_json(std::vector<std::uint8_t>(kWatchedBytes, '1'));
  });
  std::promise<void> let_go;
  let_go.set_value();  // the free goes on at once
  watched.main = std::this_thread::get_id();
  watched.let_go = let_go.get_future().share();
  watched.freed = false;
  watched.low = watched.high = kWatchedBytes;
  watched.armed = true;
  bool answered = false;
  dispatch(app, Call{"probe_long_then_more", Json::object(), nullptr, [&](const Answer& a) {
                       EXPECT_TRUE(a);
                       answered = true;
                     }});
  while (!answered || !followed) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(freed_first) << "the follow-up ran beside its answer's free";
}

// Small blocks freed by a worker are merged as they are freed: none is left in glibc's fast
// bins, whose merging the next larger allocation on that thread would pay for (a settings
// read after a long list's million strings: 300 ms).
TEST_F(AnswerRelease, FreedSmallBlocksAreNotLeftForTheNextAllocation) {
  const std::size_t before = mallinfo2().fsmblks;
  std::thread worker([] {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 100'000; ++i) blocks.push_back(std::make_unique<char[]>(24 + i % 80));
    blocks.clear();
  });
  worker.join();
  EXPECT_LE(mallinfo2().fsmblks, before);
}

}  // namespace
}  // namespace tarvion::app
