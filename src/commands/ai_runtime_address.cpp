/*
 * Reads the stored profile anew on each call to learn the runtime's address, and asks that address
 * for its model names; a step that fails becomes the caller's error.
 */
#include "commands/ai_runtime_address.hpp"

#include "ai/runtime.hpp"
#include "app.hpp"
#include "profile/profile_store.hpp"

namespace tarvion::app {

std::expected<std::string, Failure> runtime_address(const App& app) {
  auto store = app.store();
  if (!store) return std::unexpected(store.error());
  auto profile = load_profile(*store);
  if (!profile) return failed(profile.error());
  return std::move(profile->ai.ollama_url);
}

Answer model_names_answer(const std::string& url) {
  auto names = runtime_model_names(url);
  if (!names) return failed(names.error());
  return Json(*names);
}

}  // namespace tarvion::app
