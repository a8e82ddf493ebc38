#include "profile_event.hpp"

#include "app.hpp"
#include "profile/profile_store.hpp"

namespace tarvion::app {

void tell_profile_saves(App& app) {
  const uint64_t now = profile_saves();
  // Two threads that finish at once tell it once: only the one that moves the count on.
  uint64_t told = app.profile_saves_told.load(std::memory_order_acquire);
  while (told != now) {
    if (app.profile_saves_told.compare_exchange_weak(told, now, std::memory_order_acq_rel)) {
      (void)app.events.emit(kEventProfile, json::Value(nullptr));
      return;
    }
  }
}

}  // namespace tarvion::app
