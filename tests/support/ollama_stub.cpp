#include "support/ollama_stub.hpp"

#include <sstream>

namespace tarvion::testing {
namespace {

// Models a and b, run as an executable with delay 2, give --models 'a,b' --exe 2. The quotes keep
// an empty list as an argument of its own.
std::string start_args(const OllamaStubOptions& o) {
  std::string models;
  for (const auto& m : o.models) models += (models.empty() ? "" : ",") + m;
  std::ostringstream args;
  args << "--models '" << models << "'";
  if (o.as_executable) args << " --exe " << o.delay;
  return args.str();
}

}  // namespace

OllamaStub::OllamaStub(const OllamaStubOptions& options) : StubPeer("ollama-stub", start_args(options)) {}

void OllamaStub::set_models(const std::vector<std::string>& names) {
  control("POST", "models", nlohmann::json{{"models", names}}.dump());
}

void OllamaStub::set_model_entries(const std::vector<Model>& models) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& m : models) list.push_back({{"name", m.name}, {"digest", m.digest}, {"size", m.size}});
  control("POST", "models", nlohmann::json{{"models", list}}.dump());
}

void OllamaStub::set_registry(const std::optional<std::string>& release,
                              const std::map<std::string, std::string>& manifests) {
  // Without a release the key is still sent, as JSON null.
  nlohmann::json spec{{"release", release ? nlohmann::json(*release) : nlohmann::json()}, {"manifests", manifests}};
  control("POST", "registry", spec.dump());
}

void OllamaStub::answer(const std::string& content, double delay) {
  control("POST", "answer", nlohmann::json{{"content", content}, {"delay", delay}}.dump());
}

void OllamaStub::obey(const std::string& content) {
  control("POST", "answer", nlohmann::json{{"content", content}, {"obey", true}}.dump());
}

void OllamaStub::pull(const std::vector<Chunk>& chunks, bool drop, const std::string& model) {
  nlohmann::json spec{{"chunks", nlohmann::json::array()}, {"drop", drop}, {"model", model}};
  for (const auto& c : chunks) spec["chunks"].push_back({{"text", c.text}, {"delay", c.delay}});
  control("POST", "pull", spec.dump());
}

}  // namespace tarvion::testing
