// The update report of the AI settings through the dispatch: the runtime stand-in for
// the installed runtime, and a second one as the release feed and the model registry.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "ai/memory.hpp"
#include "ai/model_registry.hpp"
#include "ai/runtime_agent.hpp"
#include "app.hpp"
#include "commands/commands.hpp"
#include "profile/profile_store.hpp"
#include "shell/config.hpp"
#include "support/dispatch_call.hpp"
#include "support/ollama_stub.hpp"
#include "support/refusing_port.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::app {
namespace {

using testing::OllamaStub;

// Runs the `ai_aktualizacie` command against two local stub servers and compares the JSON it
// returns with what the stubs were set up to say. The app is built with `web` as its update
// sources and "ollama.test" as the registry name, while the runtime's address comes from the saved
// profile, so a test can redirect the runtime between calls through `use_runtime`. `SetUp` opens
// the store, hands it to the app and registers the commands before a test dispatches anything.
// Runtime failures are expected inside a successful answer; a profile that cannot be parsed fails
// the command itself.
shell::AppConfig config_with(const OllamaStub& web) {
  auto c = shell::build_app_config();
  c.ai_update_sources = {web.url(), web.url(), "ollama.test"};
  return c;
}

struct AiUpdatesThroughDispatch : ::testing::Test {
  testing::TempDir data{"ai-update-data"};
  OllamaStub runtime;
  OllamaStub web;  // the release feed and the model registry
  // Must stay declared after `web`: members are initialised in declaration order, and this
  // initialiser already reads `web.url()`.
  App app{config_with(web)};
  std::optional<Store> store;

  // The expected build size is config plus layers: 10 + 1000 = 1010 here, and 20 + 2000 + 3000 =
  // 5020 for `newer`.
  const std::string current = R"({"config":{"size":10},"layers":[{"size":1000}]})";
  const std::string newer = R"({"config":{"size":20},"layers":[{"size":2000},{"size":3000}]})";

  void SetUp() override {
    ASSERT_TRUE(runtime.ok() && web.ok());
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    store = *opened;
    app.manage(AppState{*opened});
    register_all_commands(app.commands);
    // The saved address ends in a slash, so the request paths must still come out right when
    // joined to it.
    use_runtime(runtime.url() + "/");
  }

  // Loads the profile, changes one field and saves it back, so other settings survive. Needs
  // `store` to be filled. A failed ASSERT here leaves only this helper, not the calling test.
  void use_runtime(const std::string& url) {
    auto p = load_profile(*store);
    ASSERT_TRUE(p);
    p->ai.ollama_url = url;
    ASSERT_TRUE(save_profile(*store, *p));
  }
};

TEST_F(AiUpdatesThroughDispatch, ReportsVersionsNewerBuildsAndPresets) {
  // Hashing the same manifest text the registry stub serves makes the installed gemma3:4b equal to
  // the remote build, hence `novsia` false below.
  const std::string current_digest = registry_build_of(current)->digest;
  runtime.set_model_entries({{"gemma3:4b", current_digest, 3338},
                             {"qwen3:8b", "sha-old", 5000},
                             {"gemma3:12b", "", 8000},
                             {"hf.co/jan/model:q4", "abc", 1},
                             {"nikde:1b", "abc", 2}});
  web.set_registry("v0.12.3", {{"library/gemma3:4b", current},
                               {"library/qwen3:8b", newer},
                               {"library/gemma3:12b", newer},
                               {"library/gemma3:27b", newer}});
  Json got = testing::call_ok(app, "ai_aktualizacie", Json::object());

  std::vector<std::string> keys;
  for (auto it = got.begin(); it != got.end(); ++it) keys.push_back(it.key());
  // Comparing vectors pins the order of the keys as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"ollama_bezi", "ollama_verzia", "ollama_najnovsia", "ollama_instalacia",
                                            "ollama_chyba", "modely", "odporucane", "ram_gb", "apple"}));
  EXPECT_TRUE(got["ollama_chyba"].is_null());
  EXPECT_EQ(got["ollama_bezi"], true);
  EXPECT_EQ(got["ollama_verzia"], "0.0.0-stub");
  // The feed's tag is "v0.12.3"; the report drops the leading "v".
  EXPECT_EQ(got["ollama_najnovsia"], "0.12.3");
  EXPECT_EQ(got["ram_gb"], total_ram_gb());
  EXPECT_EQ(got["apple"]["stav"], "ina_platforma");

  const std::string newer_digest = registry_build_of(newer)->digest;
  Json expected = Json::array();
  expected.push_back({{"nazov", "gemma3:4b"}, {"lokalny_digest", current_digest}, {"vzdialeny_digest", current_digest},
                      {"velkost", 3338}, {"velkost_nova", 1010}, {"novsia", false}, {"chyba", ""}});
  expected.push_back({{"nazov", "qwen3:8b"}, {"lokalny_digest", "sha-old"}, {"vzdialeny_digest", newer_digest},
                      {"velkost", 5000}, {"velkost_nova", 5020}, {"novsia", true}, {"chyba", ""}});
  // An empty local digest gives nothing to compare, so the row is not marked newer although the
  // remote digest is known.
  expected.push_back({{"nazov", "gemma3:12b"}, {"lokalny_digest", ""}, {"vzdialeny_digest", newer_digest},
                      {"velkost", 8000}, {"velkost_nova", 5020}, {"novsia", false}, {"chyba", ""}});
  expected.push_back({{"nazov", "hf.co/jan/model:q4"}, {"lokalny_digest", "abc"}, {"vzdialeny_digest", ""},
                      {"velkost", 1}, {"velkost_nova", 0}, {"novsia", false},
                      {"chyba", "model nie je z registra ollama.test"}});
  // This name is absent from `set_registry`, so the registry's 404 lands in the row's own `chyba`
  // and the other rows are unaffected.
  expected.push_back({{"nazov", "nikde:1b"},
                      {"lokalny_digest", "abc"},
                      {"vzdialeny_digest", ""},
                      {"velkost", 2},
                      {"velkost_nova", 0},
                      {"novsia", false},
                      {"chyba", "register: server odpovedal chybou 404"}});
  EXPECT_EQ(got["modely"], expected);

  // The presets depend on this machine's memory; each listed one carries its registry size.
  for (const auto& p : got["odporucane"]) {
    const std::string name = p["nazov"];
    EXPECT_EQ(p["velkost"], name == "gemma3:4b" ? 1010 : 5020)
        << name;
    // gemma3:27b is in the registry but not among the runtime's entries, so it alone may be listed
    // as not downloaded.
    EXPECT_EQ(p["stiahnuty"], name != "gemma3:27b") << name;
  }
}

// A runtime that answers its list or its version with an error, or does not answer, is named
// in the report by its row: the settings then say what went wrong rather than showing a
// runtime without models or version.
TEST_F(AiUpdatesThroughDispatch, RuntimeFailuresAreToldInTheReport) {
  web.set_registry("v0.12.3", {});
  testing::RefusingPort closed;
  ASSERT_NE(closed.port(), 0);
  const std::string status_503 = error_kind_filled(ErrorId::AiRuntimeStatus, {http_status_description(503)});
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool bezi;
    ErrorId id;
  };
  // The closed port has to come last: it rewrites the saved address, and a later case would no
  // longer reach the stub. The 503 replies are limited to one use, so the second case gets its
  // list normally and expects `ollama_bezi` true.
  const Case cases[] = {
      {"the list answered 503",
       [&] { runtime.reply({.path = "/api/tags", .status = 503, .body = nlohmann::json::object(), .times = 1}); },
       false, ErrorId::AiRuntimeStatus},
      {"the version answered 503",
       [&] { runtime.reply({.path = "/api/version", .status = 503, .body = nlohmann::json::object(), .times = 1}); },
       true, ErrorId::AiRuntimeStatus},
      {"a closed port", [&] { use_runtime("http://127.0.0.1:" + std::to_string(closed.port())); }, false,
       ErrorId::AiNoAnswer},
  };
  for (const Case& c : cases) {
    c.arrange();
    Json got = testing::call_ok(app, "ai_aktualizacie", Json::object());
    EXPECT_EQ(got["ollama_bezi"], c.bezi) << c.what;
    const Json& why = got["ollama_chyba"];
    ASSERT_TRUE(why.is_object()) << c.what << " " << got.dump();
    EXPECT_EQ(why.value("text_id", ""), error_kind_wire(c.id)) << c.what;
    EXPECT_EQ(why.value("kind", ""), error_kind_name(error_kind_of(c.id))) << c.what;
    // The status error is compared whole, with its 503 description filled in; for no answer only
    // the fixed beginning is checked.
    const std::string text = why.value("chyba", "");
    if (c.id == ErrorId::AiRuntimeStatus)
      EXPECT_EQ(text, status_503) << c.what;
    else
      EXPECT_TRUE(text.starts_with(error_kind_text(c.id))) << c.what << " " << text;
  }
}

TEST_F(AiUpdatesThroughDispatch, UnreadableSettingsAreTheOnlyError) {
  {
    // The inner block releases the store's lock before the command reads the same store. `SetUp`
    // has already saved a profile, so the UPDATE has a row to spoil, and a lone "{" is not valid
    // JSON.
    auto lk = store->lock();
    ASSERT_TRUE(lk->exec_batch("UPDATE profile SET json = '{' WHERE id = 1"));
  }
  auto got = testing::call_command(app, "ai_aktualizacie", Json::object());
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().text.starts_with("uložené nastavenia sú poškodené")) << got.error().text;
}

}  // namespace
}  // namespace tarvion::app
