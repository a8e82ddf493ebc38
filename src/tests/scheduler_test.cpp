// One scheduler pass at a chosen time, with the sending and returning replaced by
// recorders: what is due, in which order, and which events follow; and the loop's
// sleeps and its stop.
#include "scheduler.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "mail/outgoing_json.hpp"
#include "profile/profile_store.hpp"
#include "store/store_outbox.hpp"
#include "store/store_written_addresses.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::app {
namespace {

constexpr int64_t kT = 1797364878;  // 2026-12-15T20:01:18+00:00

struct Pass : ::testing::Test {
  testing::TempDir tmp{"scheduler"};
  // Declared after tmp because it opens its file there. Members are destroyed in reverse order, so
  // the store goes before its folder.
  Store store = *open_store(tmp.path() / "t.sqlite");
  std::vector<std::pair<std::string, std::string>> events;  // (name, payload)
  std::vector<int64_t> attempts;
  std::map<int64_t, Result<OutboxAttempt>> outcome;  // default: Sent
  std::vector<std::string> returns;
  Result<bool> returned = true;
  int64_t now = kT;

  // The hooks capture the fixture, so a change to now, outcome or returned takes effect in the
  // next pass. They are recorders only: nothing is sent, and no entry is removed from the outbox
  // or the profile.
  SchedulerHooks hooks() {
    SchedulerHooks h;
    h.now = [this] { return UtcTime{now, 0}; };
    h.emit = [this](std::string_view name, const json::Value& payload) -> Status {
      events.emplace_back(std::string(name), payload.dump());
      return {};
    };
    h.send_entry = [this](const Store&, int64_t id) -> Result<OutboxAttempt> {
      // Noted before the outcome is looked up, so failed and busy entries count as attempts too.
      attempts.push_back(id);
      auto it = outcome.find(id);
      return it == outcome.end() ? Result<OutboxAttempt>(OutboxAttempt{OutboxOutcome::Sent}) : it->second;
    };
    h.return_snoozed = [this](const Store&, std::string_view account, std::string_view id) {
      returns.push_back(std::string(account) + " " + std::string(id));
      return returned;
    };
    return h;
  }
  // A given message is stored as it is, and the subject is then ignored; that is how a test plants
  // an entry that is not valid JSON. Otherwise a real message with one recipient is serialised.
  int64_t queue(std::string send_at, std::string subject, std::string message = "") {
    Outgoing m;
    m.to = {"Ján <jan@example.sk>"};
    m.subject = std::move(subject);
    return *outbox_insert(store, "acc", message.empty() ? serialize_outgoing(m) : message, std::nullopt, send_at);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : events) n.push_back(e.first);
    return n;
  }
};

TEST_F(Pass, DueEntriesAreAttemptedInOrderWithTheirEvents) {
  int64_t later = queue("2026-12-15T20:01:18.500+00:00", "neskôr");
  int64_t exact = queue("2026-12-15T20:01:18+00:00", "presne");
  int64_t bad = queue("2026-12-15T20:01:00+00:00", "", "{nie je json");
  int64_t early = queue("2026-12-15T20:00:00+00:00", "skôr");
  // One second before kT the entries for 20:00:00 and 20:01:00 are due. They were queued last and
  // third, yet run in the order of their times.
  now = kT - 1;
  outcome.emplace(bad, std::unexpected(other_error("zlý záznam")));
  outcome.emplace(exact, std::unexpected(smtp_error("550 no")));
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(attempts, (std::vector<int64_t>{early, bad}));
  attempts.clear();
  events.clear();

  now = kT;
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  // An entry is due at its exact second, while the one half a second later still waits. The first
  // two run again because the recorder left them in the outbox.
  EXPECT_EQ(attempts, (std::vector<int64_t>{early, bad, exact}));
  (void)later;
  EXPECT_EQ(names(), (std::vector<std::string>{std::string(kEventSentLater), std::string(kEventSentLater),
                                               std::string(kEventSentLater), std::string(kEventScheduler)}));
  EXPECT_EQ(events[0].second, R"({"ok":true,"subject":"skôr"})");
  // The subject is empty because the message could not be parsed; the failure is reported all the
  // same.
  EXPECT_EQ(events[1].second, R"({"ok":false,"subject":"","error":"zlý záznam"})");
  EXPECT_EQ(events[2].second, R"({"ok":false,"subject":"presne","error":"SMTP: 550 no"})");
  // The scheduler event comes once, after the events of the single entries, and carries no data.
  EXPECT_EQ(events[3].second, "null");
  // The bare address is known to the store, without the display name it was written with.
  EXPECT_TRUE(is_known_sender(store, "jan@example.sk"));
}

// After five failures an entry is still tried, and after six it is left alone, so each pass here
// attempts just the first entry.
TEST_F(Pass, AttemptLimitInFlightAndNothingDue) {
  int64_t five = queue("2026-01-01T00:00:00+00:00", "5");
  int64_t six = queue("2026-01-01T00:00:00+00:00", "6");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(outbox_mark_failed(store, five, "chyba", "e", "2026-01-01T00:00:00+00:00"));
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(outbox_mark_failed(store, six, "chyba", "e", "2026-01-01T00:00:00+00:00"));
  // Held by "send now", or already gone: no event for it.
  outcome.emplace(five, OutboxAttempt{OutboxOutcome::Busy});
  EXPECT_FALSE(scheduler_pass(store, hooks()));
  EXPECT_EQ(attempts, std::vector<int64_t>{five});
  // Assigned, because emplace would leave the Busy outcome in place.
  outcome[five] = OutboxAttempt{OutboxOutcome::Gone};
  EXPECT_FALSE(scheduler_pass(store, hooks()));
  EXPECT_TRUE(events.empty());
  // With no outcome set the recorder answers Sent, and the pass gives two events: one for the
  // entry and the closing scheduler event.
  outcome.erase(five);
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(names().size(), 2u);
}

TEST_F(Pass, DueSnoozesReturnWithTheirEvent) {
  ASSERT_TRUE(update_profile(store, [](Profile& p) -> Result<bool> {
    // The first snooze is due exactly at kT, the second one millisecond later, so a single pass
    // returns just the first.
    p.snoozes = {{"a@x.sk", "due@x", "", "Porada", "Jana", "2026-12-15T20:01:18+00:00", ""},
                 {"a@x.sk", "later@x", "", "Neskôr", "Jana", "2026-12-15T20:01:18.001+00:00", ""}};
    return true;
  }));
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(returns, std::vector<std::string>{"a@x.sk due@x"});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (std::pair<std::string, std::string>(std::string(kEventSnoozeReturned),
                                                            R"({"subject":"Porada","from":"Jana","account":"a@x.sk"})")));
  EXPECT_EQ(events[1].first, kEventScheduler);
  // Not returned (account gone, or an error): no event, tried again next time.
  events.clear();
  returned = false;
  EXPECT_FALSE(scheduler_pass(store, hooks()));
  returned = std::unexpected(imap_error("x"));
  EXPECT_FALSE(scheduler_pass(store, hooks()));
  EXPECT_TRUE(events.empty());
  // One call for each of the three passes: the snooze stays in the profile and is tried again, and
  // the later one never becomes due.
  EXPECT_EQ(returns.size(), 3u);
}

TEST(SchedulerLoop, WaitsEightSecondsThenThirtyBetweenPassesAndStops) {
  testing::TempDir tmp{"scheduler-loop"};
  Store store = *open_store(tmp.path() / "t.sqlite");
  std::mutex m;
  std::vector<int64_t> sleeps;
  std::atomic<int> passes{0};
  SchedulerHooks h;
  h.sleep = [&](std::chrono::milliseconds d) {
    std::lock_guard lock(m);
    sleeps.push_back(d.count());
    // The fourth sleep answers false, which ends the loop. The run is therefore sleep 8000, then
    // three times a pass followed by a sleep of 30000: four sleeps and three passes.
    return sleeps.size() < 4;
  };
  Scheduler s;
  ASSERT_TRUE(s.start(
      [&]() -> std::optional<Store> {
        // The loop asks for the store once per pass, so counting here counts the passes.
        ++passes;
        return store;
      },
      h));
  // The loop has to be finished when stop() returns, since sleeps is read below without the lock.
  s.stop();
  EXPECT_EQ(sleeps, (std::vector<int64_t>{8000, 30000, 30000, 30000}));
  EXPECT_EQ(passes.load(), 3);

  // The real sleep ends at stop(), long before its 8 seconds.
  Scheduler waiting;
  ASSERT_TRUE(waiting.start([] { return std::optional<Store>(); }, SchedulerHooks{}));
  auto t0 = std::chrono::steady_clock::now();
  waiting.stop();
  // The limit lies below the first wait of 8 seconds, so a stop() that sat out the sleep would
  // fail.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

}  // namespace
}  // namespace tarvion::app
