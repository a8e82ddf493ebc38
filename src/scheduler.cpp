/*
 * Runs a background thread that sends due outbox entries and returns due snoozed messages,
 * sleeping 30 seconds between rounds. Each round asks for the store anew and hands it to a pass,
 * which reaches the clock, the sending and the events through hooks. A pass that did something
 * ends with one scheduler event, after those of the single messages. Stopping sets a flag under
 * the mutex that the default sleep waits on, so the loop ends at its next sleep.
 */
#include "scheduler.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "app.hpp"
#include "commands/mailbox_instance.hpp"
#include "mail/snooze.hpp"
#include "mail/outbox_queue.hpp"
#include "mail/outgoing_json.hpp"
#include "profile/profile_store.hpp"
#include "profile_event.hpp"
#include "store/store_outbox.hpp"
#include "store/store_written_addresses.hpp"

namespace tarvion::app {

namespace {

constexpr std::chrono::seconds kPassInterval{30};

void emit(const SchedulerHooks& hooks, std::string_view name, const json::Value& payload) {
  if (hooks.emit) (void)hooks.emit(name, payload);
}

// A message whose outcome is unknown, or that the server refused for good, waits for the
// user; one left "odosiela sa" by an ended process is settled at once (never sent again).
bool due(const OutboxItem& entry, const std::string& now) {
  if (entry.status == kOutboxSending) return true;
  // Times are compared as text, which gives the right order only while both are written in the
  // same RFC 3339 form.
  if (entry.status == kOutboxMaybeSent || entry.status == kOutboxRefused || entry.send_at > now) return false;
  // An entry already sent stays due without a limit on attempts; the others stop at
  // kOutboxMaxAttempts.
  return entry.status == kOutboxSent || entry.pokusy < kOutboxMaxAttempts;
}

bool send_due_entries(const Store& store, const SchedulerHooks& hooks, const std::string& now) {
  auto rows = outbox_rows(store);
  if (!rows) return false;
  bool active = false;
  for (const OutboxItem& entry : *rows) {
    if (!due(entry, now)) continue;
    // A message that cannot be read is still passed to the send hook; its event then has an empty
    // subject and no addresses are remembered.
    auto message = outgoing_from_json(entry.message);
    std::string subject = message ? message->subject : std::string();
    auto sent = hooks.send_entry(store, entry.id);
    // In flight elsewhere, or already gone.
    if (sent && (sent->outcome == OutboxOutcome::Busy || sent->outcome == OutboxOutcome::Gone)) continue;
    // Failed sends count as activity too, so the closing scheduler event also follows them.
    active = true;
    // A copy tried again says nothing new until the list shows it stored.
    if (entry.status == kOutboxSent) continue;
    const bool maybe = sent && sent->outcome == OutboxOutcome::MaybeSent;
    json::Value event = json::Value::object();
    // An unknown outcome is a successful call but not a success to report: MaybeSent gives ok
    // false with the note as its error.
    event["ok"] = sent.has_value() && !maybe;
    event["subject"] = subject;
    if (maybe) {
      event["error"] = sent->note.value_or("");
      event["mozno_odoslana"] = true;
    } else if (sent) {
      if (sent->notice) event["kopia_chyba"] = *sent->notice;
      if (message) (void)remember_written_addresses(store, outgoing_recipients(*message), "tarvion");
    } else {
      event["error"] = core_error_display(sent.error());
    }
    emit(hooks, kEventSentLater, event);
  }
  return active;
}

bool return_due_snoozes(const Store& store, const SchedulerHooks& hooks, const std::string& now) {
  auto profile = load_profile(store);
  if (!profile) return false;
  bool active = false;
  std::vector<const Snooze*> done;  // one return brings back every copy of a message
  for (const Snooze& s : profile->snoozes) {
    if (s.until > now) continue;
    if (std::any_of(done.begin(), done.end(), [&](const Snooze* d) { return same_snoozed_message(*d, s.account, s.message_id); }))
      continue;
    // Noted before the attempt, so two due snoozes of one message make one call in this pass even
    // when that call fails.
    done.push_back(&s);
    auto back = hooks.return_snoozed(store, s.account, s.message_id);
    if (!back || !*back) continue;
    emit(hooks, kEventSnoozeReturned, json::Value{{"subject", s.subject}, {"from", s.from}, {"account", s.account}});
    active = true;
  }
  return active;
}

}  // namespace

bool scheduler_pass(const Store& store, const SchedulerHooks& hooks) {
  // Both steps judge by the same moment; if the hook's time cannot be formatted, the current time
  // stands in.
  std::string now = rfc3339(hooks.now()).value_or(rfc3339_now());
  bool active = send_due_entries(store, hooks, now);
  // The call stands left of ||, since a send that set active would otherwise skip the snoozes.
  active = return_due_snoozes(store, hooks, now) || active;
  if (active) emit(hooks, kEventScheduler, json::Value(nullptr));
  return active;
}

void scheduler_loop(const std::function<std::optional<Store>()>& store, const SchedulerHooks& hooks) {
  if (!hooks.sleep(hooks.first_pass_delay)) return;
  for (;;) {
    // Without a store the round is skipped and tried again after the interval.
    if (auto s = store()) scheduler_pass(*s, hooks);
    if (!hooks.sleep(kPassInterval)) return;
  }
}

Status Scheduler::start(std::function<std::optional<Store>()> store, SchedulerHooks hooks) {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return {};
  // The default sleep holds this Scheduler, which must therefore outlive the thread.
  if (!hooks.sleep) hooks.sleep = [this](std::chrono::milliseconds d) { return sleep_for(d); };
  try {
    thread_ = std::thread([store = std::move(store), hooks = std::move(hooks)] { scheduler_loop(store, hooks); });
  } catch (const std::system_error& e) {
    return fail(kinded_error(CoreErrorKind::Other, ErrorId::NoThread, e.what()));
  }
  return {};
}

bool Scheduler::sleep_for(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  // True when the whole time passed, false once stopping, even if the flag was set before the wait
  // began.
  return !wake_.wait_for(lock, d, [this] { return stopping_; });
}

void Scheduler::stop() {
  std::thread t;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taken out under the lock but joined outside it, because the sleeping thread needs the mutex
    // to wake. A thread cannot join itself, so a stop called from the loop detaches instead.
    t = std::move(thread_);
  }
  wake_.notify_all();
  if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
  else if (t.joinable()) t.detach();
}

SchedulerHooks real_scheduler_hooks(App& app) {
  SchedulerHooks h;
  h.emit = [&app](std::string_view name, const json::Value& payload) { return app.events.emit(name, payload); };
  h.send_entry = [](const Store& store, int64_t id) {
    return send_outbox_entry(store, id, real_outbox_services(), OutboxClaim::Skip);
  };
  h.return_snoozed = [&app](const Store& store, std::string_view account, std::string_view message_id) {
    auto back = return_snoozed(store, real_mailbox_ops().server, account, message_id);
    // Called after a failed return as well; it emits only if the count of profile saves has moved.
    tell_profile_saves(app);
    return back;
  };
  return h;
}

Status start_scheduler(App& app) {
  SchedulerHooks hooks = real_scheduler_hooks(app);
  if (const char* ms = std::getenv("TARVION_TEST_FIRST_PASS_MS"); ms && *ms) {
    int64_t n = 0;
    // The whole text must be a non-negative number: "250" sets 250 ms, while "250ms" or "-1"
    // leaves the default delay.
    if (auto [end, ec] = std::from_chars(ms, ms + std::strlen(ms), n); ec == std::errc() && !*end && n >= 0)
      hooks.first_pass_delay = std::chrono::milliseconds(n);
  }
  return app.scheduler.start(
      [&app]() -> std::optional<Store> {
        if (const AppState* s = app.state()) return s->store;
        return std::nullopt;
      },
      std::move(hooks));
}

}  // namespace tarvion::app
