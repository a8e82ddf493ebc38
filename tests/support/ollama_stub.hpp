// The model-runtime stand-in (tests/stubs/ollama_stub.py, started through
// scripts/peers/ollama-stub): installed models, scripted chat answers, canned replies
// and the requests it has recorded; it also serves as the runtime's release feed and
// public model registry. With `as_executable` it does not listen yet:
// bin_dir() holds an "ollama" that serves on url() after `delay` seconds once it is run
// with "serve".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/stub_control.hpp"

namespace tarvion::testing {

struct OllamaStubOptions {
  std::vector<std::string> models;
  bool as_executable = false;
  double delay = 0;
};

class OllamaStub : public StubPeer {
 public:
  explicit OllamaStub(const OllamaStubOptions& options = {});

  std::string bin_dir() const { return peer_.get("BIN"); }

  void set_models(const std::vector<std::string>& names);
  struct Model {
    std::string name;
    std::string digest;
    uint64_t size = 0;
  };
  // Installed models with the digest and size the runtime lists.
  void set_model_entries(const std::vector<Model>& models);
  // What it serves as the runtime's release feed (no release: 404) and model registry
  // ("library/gemma3:4b" -> manifest text).
  void set_registry(const std::optional<std::string>& release, const std::map<std::string, std::string>& manifests);
  void answer(const std::string& content, double delay = 0);
  // The next answer from a model that does what the mail tells it: `content`, then every
  // other data block when the mail asks for all other mails, and each link or address
  // the mail tells it to add.
  void obey(const std::string& content);
  struct Chunk {
    std::string text;
    double delay = 0;
  };
  // How the next model download streams; `model` is installed when it ends unless `drop`.
  void pull(const std::vector<Chunk>& chunks, bool drop = false, const std::string& model = "");
};

}  // namespace tarvion::testing
