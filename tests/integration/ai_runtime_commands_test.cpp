// The runtime's commands through the dispatch: ai_ollama_spustit starts the stand-in
// executable found on PATH and answers its models once it listens, or lists a runtime
// that already answers without starting anything; ai_ram_gb answers whole GiB.
#include <gtest/gtest.h>
#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "ai/runtime.hpp"
#include "app.hpp"
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "profile/profile_store.hpp"
#include "shell/config.hpp"
#include "support/ollama_stub.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::app {
namespace {

struct AiRuntimeThroughDispatch : ::testing::Test {
  testing::TempDir data{"ai-data"};
  App app{shell::build_app_config()};
  std::optional<Store> store;

  void SetUp() override {
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    store = *opened;
    app.manage(AppState{*opened});
    register_all_commands(app.commands);
  }

  void use_runtime_at(const std::string& url) {
    auto p = load_profile(*store);
    ASSERT_TRUE(p);
    p->ai.ollama_url = url;
    p->ai.ollama_autostart = false;  // the command starts it whatever this says
    ASSERT_TRUE(save_profile(*store, *p));
  }

  // The call with PATH set to `path` alone while it runs.
  Answer call_on_path(const std::string& path, const std::string& cmd) {
    std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", path.c_str(), 1);
    std::optional<Answer> got;
    dispatch(app, Call{cmd, Json::object(), nullptr, [&](const Answer& a) { got = a; }});
    while (!got) g_main_context_iteration(nullptr, TRUE);
    ::setenv("PATH", old.c_str(), 1);
    return *got;
  }
};

TEST_F(AiRuntimeThroughDispatch, StartsTheExecutableAndAnswersItsModels) {
  for (const auto& f : ollama_candidates(std::nullopt))
    if (std::filesystem::exists(f)) GTEST_SKIP() << "a runtime is installed at " << f;
  testing::OllamaStub exe{{.models = {"gemma3:4b", "qwen3:8b"}, .as_executable = true, .delay = 1}};
  ASSERT_TRUE(exe.ok());
  use_runtime_at(exe.url() + "/");
  auto none = call_on_path(data.path().string(), "ai_ollama_spustit");
  EXPECT_EQ(none, Answer(std::unexpected(Failure{ErrorId::AiNotInstalled, "Ollama nie je nainštalovaná"})));
  auto got = call_on_path(exe.bin_dir(), "ai_ollama_spustit");
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(*got, (Json{"gemma3:4b", "qwen3:8b"}));
}

TEST_F(AiRuntimeThroughDispatch, AnsweringRuntimeIsListedTwiceAndNotStarted) {
  testing::OllamaStub running{{.models = {"llama3.2:3b"}}};
  ASSERT_TRUE(running.ok());
  use_runtime_at(running.url());
  auto got = call_on_path(data.path().string(), "ai_ollama_spustit");
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(*got, Json{"llama3.2:3b"});
  EXPECT_EQ(running.requests().size(), 2u);
}

TEST_F(AiRuntimeThroughDispatch, InstalledMemoryInWholeGib) {
  auto got = call_on_path(std::getenv("PATH"), "ai_ram_gb");
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->is_number_unsigned());
  EXPECT_GT(got->get<uint64_t>(), 0u);
}

}  // namespace
}  // namespace tarvion::app
