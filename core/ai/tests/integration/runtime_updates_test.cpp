// The release feed, the model registry and the runtime's own answers of the update report,
// against the stand-in that serves them over loopback http.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "ai/model_registry.hpp"
#include "ai/runtime_updates.hpp"
#include "support/ollama_stub.hpp"

namespace tarvion {
namespace {

using testing::OllamaStub;
using testing::StubReply;

// One loopback stub plays the release feed, the model registry and the runtime. gtest builds the
// fixture anew for each test, so canned replies and recorded requests do not carry over.
struct OutsideWorld : ::testing::Test {
  OllamaStub web;
  RuntimeUpdateSources sources;

  void SetUp() override {
    ASSERT_TRUE(web.ok());
    // The first address ends in a slash and the second does not; the request paths checked below
    // must hold no doubled slash either way. The last value is the registry name that the refusal
    // of a foreign model quotes.
    sources = {web.url() + "/", web.url(), "ollama.test"};
  }
};

TEST_F(OutsideWorld, ReleaseTagWithoutItsLeadingVs) {
  // All leading v's go, not just one: vv1.0 gives 1.0. A tag of nothing but v gives an empty
  // version and still counts as a success.
  for (auto [tag, version] : std::vector<std::pair<std::string, std::string>>{
           {"v0.12.3", "0.12.3"}, {"vv1.0", "1.0"}, {"0.9", "0.9"}, {"v", ""}}) {
    web.set_registry(tag, {});
    auto got = latest_runtime_release(sources);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(*got, version) << tag;
  }
  auto r = web.requests().back();
  EXPECT_EQ(r.path, "/repos/ollama/ollama/releases/latest");
  EXPECT_EQ(r.headers["user-agent"], "Tarvion");
  EXPECT_EQ(r.headers["accept"], "application/vnd.github+json");

  web.reply({.path = "/repos/ollama/ollama/releases/latest", .body = nlohmann::json{{"name", "v2"}}, .times = 1});
  EXPECT_EQ(latest_runtime_release(sources), std::string());
  web.set_registry(std::nullopt, {});
  auto missing = latest_runtime_release(sources);  // 404
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().id, ErrorId::ReleaseFeedFailed);
  EXPECT_EQ(missing.error().outside, "HTTP 404");
  // A body that is not JSON is a failure, unlike a JSON body without a tag, which gives an empty
  // version.
  web.reply({.path = "/repos/ollama/ollama/releases/latest", .raw = "<html>", .times = 1});
  EXPECT_FALSE(latest_runtime_release(sources));
}

TEST_F(OutsideWorld, RegistryManifestDigestSizeAndRefusals) {
  const std::string manifest = R"({"config":{"size":5},"layers":[{"size":3000}]})";
  // The JSON takes 13 bytes and the spaces carry it 13 bytes past the limit. Cut at the limit it
  // still parses, and its digest tells the cut text from the whole.
  std::string huge = R"({"layers":[]})" + std::string(kManifestLimit, ' ');
  web.set_registry(std::nullopt, {{"library/gemma3:4b", manifest}, {"jan/model:latest", huge}});

  auto got = check_registry_model(sources, "gemma3:4b");
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(got->digest, registry_build_of(manifest)->digest);
  // 5 bytes of config and 3000 of the one layer.
  EXPECT_EQ(got->size, 3005u);
  auto r = web.requests().back();
  // A name without an owner is looked up under library, and the tag after the colon ends the path.
  EXPECT_EQ(r.path, "/v2/library/gemma3/manifests/4b");
  EXPECT_EQ(r.headers["accept"], "application/vnd.docker.distribution.manifest.v2+json");
  EXPECT_FALSE(r.has("user-agent"));

  // No tag means latest, the entry registered above.
  auto cut = check_registry_model(sources, "jan/model");
  ASSERT_TRUE(cut) << cut.error().text;
  EXPECT_EQ(cut->digest, registry_build_of(huge.substr(0, kManifestLimit))->digest);

  auto missing = check_registry_model(sources, "qwen3:8b");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "register: server odpovedal chybou 404");

  // A model of another host is turned down before a request goes out, so the count stays the same.
  size_t before = web.requests().size();
  auto foreign = check_registry_model(sources, "hf.co/jan/model:q4");
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().text, "model nie je z registra ollama.test");
  EXPECT_EQ(web.requests().size(), before);

  web.reply({.path = "/v2/library/bad/manifests/latest", .raw = "{\"layers\":", .times = 1});
  auto bad = check_registry_model(sources, "bad");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text.starts_with("manifest: ")) << bad.error().text;
}

TEST_F(OutsideWorld, RuntimeErrorStatusToldInSlovak) {
  struct Row {
    const char* path;
    std::function<std::optional<CoreError>()> ask;  // the failure, if any
  };
  // A success becomes nullopt, so a call that wrongly succeeds fails the ASSERT below. The generic
  // parameter lets calls with different result types share one row type.
  auto failure = [](const auto& got) { return got ? std::nullopt : std::optional(got.error()); };
  std::vector<Row> rows = {
      {"/api/version", [&] { return failure(runtime_version(web.url())); }},
      {"/api/tags", [&] { return failure(runtime_installed_models(web.url())); }},
  };
  for (const Row& row : rows) {
    web.reply({.path = row.path, .status = 503, .body = nlohmann::json::object(), .times = 1});
    auto got = row.ask();
    ASSERT_TRUE(got) << row.path;
    EXPECT_EQ(got->id, ErrorId::AiRuntimeStatus) << row.path;
    EXPECT_EQ(got->text, "Ollama: server odpovedal chybou 503") << row.path;
  }
}

TEST_F(OutsideWorld, RuntimeNotRunningStillAsksTheFeedAndThePresets) {
  // The registry knows just this one model; presets it does not know are left out of the answer,
  // hence a single entry of 7 bytes.
  web.set_registry("v0.12.3", {{"library/gemma3:4b", R"({"layers":[{"size":7}]})"}});
  auto r = runtime_update_info("http://127.0.0.1:1", 8, sources);  // nothing listens on port 1
  EXPECT_FALSE(r.ollama_bezi);
  EXPECT_EQ(r.ollama_verzia, "");
  EXPECT_TRUE(r.modely.empty());
  EXPECT_EQ(r.ollama_najnovsia, "0.12.3");
  ASSERT_EQ(r.odporucane.size(), 1u);
  EXPECT_EQ(r.odporucane[0].nazov, "gemma3:4b");
  EXPECT_EQ(r.odporucane[0].velkost, 7u);
  EXPECT_FALSE(r.odporucane[0].odporucany);
}

}  // namespace
}  // namespace tarvion
