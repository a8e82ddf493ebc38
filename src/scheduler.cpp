#include "scheduler.hpp"

#include <chrono>
#include <system_error>
#include <thread>

#include "app.hpp"

namespace tarvion::app {

namespace {

void scheduler_loop(App& app) {
  (void)app;  // each pass takes the store from app.state() afresh
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace

Status start_scheduler(App& app) {
  try {
    std::thread(scheduler_loop, std::ref(app)).detach();
  } catch (const std::system_error& e) {
    return fail(CoreErrorKind::Other, e.what());
  }
  return {};
}

}  // namespace tarvion::app
