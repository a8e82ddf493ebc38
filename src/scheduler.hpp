// The scheduler thread: started once by setup, detached, default stack, runs for the
// life of the process beside the main thread. Its pass (due outbox entries, snoozed
// messages) comes with the outbox; until then the thread only waits.
#pragma once

#include "base/core_error.hpp"

namespace tarvion::app {

class App;

// Fails only when the thread cannot be created, with the system's text.
Status start_scheduler(App& app);

}  // namespace tarvion::app
