// What the runtime's commands share: the runtime's address from the settings, and the
// answer that lists its installed models.
#pragma once

#include <expected>
#include <string>

#include "dispatch.hpp"

namespace tarvion::app {

class App;

// The ollama_url of the stored settings, or the store's or profile's failure.
std::expected<std::string, Failure> runtime_address(const App& app);

// The installed model names at url as a JSON array of text, or the listing's error text.
Answer model_names_answer(const std::string& url);

}  // namespace tarvion::app
