// The application object: what the shell registers at start (configuration, the mailto
// queue, the command tables, events, the blocking pool) and the application state that
// setup registers once the store is open.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "blocking_pool.hpp"
#include "dispatch.hpp"
#include "events.hpp"
#include "heap_return.hpp"
#include "predvoleny_mail.hpp"
#include "reading/known_senders.hpp"
#include "scheduler.hpp"
#include "shell/config.hpp"
#include "start_failure.hpp"
#include "store/contact_search_cache.hpp"
#include "store/store.hpp"

namespace tarvion::app {

// Holds the only Store of the process.
struct AppState {
  Store store;
  // The in-memory copy behind search_contacts (it watches the store's contacts table).
  std::shared_ptr<ContactSearchCache> contact_search = std::make_shared<ContactSearchCache>();
};

class App {
 public:
  explicit App(shell::AppConfig config) : config(std::move(config)) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const shell::AppConfig config;
  MailtoFronta mailto;
  EventBus events;
  BlockingPool pool;
  CommandTable commands;  // the program's own commands
  CommandTable plugins;   // "plugin:…" commands, reachable only through the grants
  Scheduler scheduler;    // started by setup, stopped when the event loop has ended
  HeapReturn heap;        // gives freed heap back after the asynchronous answers (main thread)

  // Registered once by setup; never changed afterwards. Kept for the life of the
  // process (it is never destroyed, so a late worker cannot see it go away).
  void manage(AppState state);
  // nullptr before setup.
  const AppState* state() const { return state_.load(std::memory_order_acquire); }
  // The store, or the text answered when setup has not registered it (the start failure's
  // when the store could not be opened).
  std::expected<Store, Failure> store() const;

  // Set by setup, before any command is delivered, when the store could not be opened: the
  // window stays and tells the user (command stav_spustenia); the exit code is then 101.
  std::optional<StartFailure> start_failure;
  // Set by setup when the store opened but the disk has no room left (DiskFull).
  ErrorId start_warning = ErrorId::None;
  // Set by the start when this process holds the data directory's lock: only then is an
  // outbox row still claimed proven to be the claim of a process that ended.
  bool holds_data_dir = false;

  // The count of stored settings documents the views were last told of (profile_event.hpp).
  std::atomic<uint64_t> profile_saves_told{0};

  // The skeletons of the user's own addresses, kept between openings of messages.
  KnownSendersCache known_senders;

  // Ends the event loop (set by the running transport).
  std::function<void(int exit_code)> quit;

  // Expired once the App is gone. Work posted to the main loop for it (an answer, the heap's
  // return) checks it there, on the thread the App ends on, before it touches the App.
  std::weak_ptr<const bool> alive() const { return alive_; }

 private:
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  std::atomic<const AppState*> state_{nullptr};
};

}  // namespace tarvion::app
