/*
 * Registers the application state once through an atomic pointer and answers with its store or the
 * reason there is none.
 */
#include "app.hpp"

namespace tarvion::app {

void App::manage(AppState state) {
  const AppState* expected = nullptr;
  auto* fresh = new AppState(std::move(state));
  // A later call loses the exchange and frees its copy.
  if (!state_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) delete fresh;
}

std::expected<Store, Failure> App::store() const {
  const AppState* s = state();
  if (!s && start_failure) return std::unexpected(Failure{ErrorId::StartFailed, start_failure_text(*start_failure)});
  if (!s) return std::unexpected(failure_from(ErrorId::NotReady));
  return s->store;
}

}  // namespace tarvion::app
