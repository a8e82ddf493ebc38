// The scheduler thread: started once by setup, it waits 8 s, then runs one pass and
// sleeps 30 s, for as long as the process runs. A pass sends the due outbox entries and
// returns the snoozed messages whose time has come, and reports through three events:
// "tarvion://odoslane-neskor" for every attempt, "tarvion://odlozene-vratene" for every
// returned message, "tarvion://planovac" after a pass that did anything. It logs nothing.
//
// The clock, the sleep and the event emitter are parts of the hooks, so a test runs one
// pass at a chosen time, or the loop without waiting. The thread stops and is joined at
// the end of the program, so that nothing touches the store while the process ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "base/core_error.hpp"
#include "base/json_read.hpp"
#include "base/time_util.hpp"
#include "mail/outbox_send.hpp"
#include "store/store.hpp"

namespace tarvion::app {

class App;

inline constexpr std::string_view kEventSentLater = "tarvion://odoslane-neskor";
inline constexpr std::string_view kEventSnoozeReturned = "tarvion://odlozene-vratene";
inline constexpr std::string_view kEventScheduler = "tarvion://planovac";

// Entries that failed this often are no longer due; only "send now" or cancel moves them.
inline constexpr int64_t kOutboxMaxAttempts = 6;

struct SchedulerHooks {
  std::function<UtcTime()> now = utc_now;
  std::function<Status(std::string_view name, const json::Value& payload)> emit;
  // One attempt at a due entry (the scheduler passes an entry that is in flight).
  std::function<Result<OutboxAttempt>(const Store&, int64_t id)> send_entry;
  std::function<Result<bool>(const Store&, std::string_view account, std::string_view message_id)> return_snoozed;
  // Waits the given time; false when the scheduler is to stop.
  std::function<bool(std::chrono::milliseconds)> sleep;
  // How long the loop waits before its first pass.
  std::chrono::milliseconds first_pass_delay = std::chrono::seconds(8);
};

// One pass at hooks.now(); answers whether it attempted or returned anything.
bool scheduler_pass(const Store& store, const SchedulerHooks& hooks);

// Sleeps hooks.first_pass_delay, then runs one pass and sleeps 30 s, until a sleep answers false. `store` is
// asked at every pass (none: the pass is skipped).
void scheduler_loop(const std::function<std::optional<Store>()>& store, const SchedulerHooks& hooks);

class Scheduler {
 public:
  Scheduler() = default;
  ~Scheduler() { stop(); }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Starts the thread once, running scheduler_loop. A hooks.sleep left empty sleeps on
  // this object, woken by stop().
  Status start(std::function<std::optional<Store>()> store, SchedulerHooks hooks);
  // Asks the thread to end, wakes it from its sleep and joins it (after a pass in
  // progress has finished). Safe to call more than once.
  void stop();

 private:
  bool sleep_for(std::chrono::milliseconds d);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

// The program's hooks: the application's events, the SMTP and IMAP operations.
SchedulerHooks real_scheduler_hooks(App& app);

// Fails only when the thread cannot be created, with the system's text. The tests that run
// the program name the first pass's delay in milliseconds in TARVION_TEST_FIRST_PASS_MS, so
// that none waits the real 8 s.
Status start_scheduler(App& app);

}  // namespace tarvion::app
