/*
 * Checks the pieces behind model and runtime updates, using literal inputs and no network. A model
 * name is split into repository and tag, a registry manifest is reduced to a digest and a download
 * size, and the path of the program tells how it was installed. The remaining tests cover which
 * models are offered for a given amount of memory and the fixed answer about Apple's platform.
 */
#include <gtest/gtest.h>

#include "ai/model_registry.hpp"
#include "ai/runtime_updates.hpp"

namespace tarvion {
namespace {

TEST(RegistryName, RepositoryAndTagOfAModelName) {
  struct Case {
    std::string model;
    std::optional<std::pair<std::string, std::string>> name;
  };
  using P = std::pair<std::string, std::string>;
  // The last ":" separates the tag only when no "/" follows it. A name without "/" is placed under
  // library/, and a missing tag becomes "latest", but a bare ":" at the end gives an empty tag.
  // Names whose first part contains a dot, such as hf.co, point to another registry and give no
  // result.
  for (const Case& c : std::vector<Case>{
           {"gemma3:4b", P{"library/gemma3", "4b"}},
           {"gemma3", P{"library/gemma3", "latest"}},
           {"gemma3:", P{"library/gemma3", ""}},
           {"jan/model:q4", P{"jan/model", "q4"}},
           {"jan/model", P{"jan/model", "latest"}},
           {"a:b/c", P{"a:b/c", "latest"}},  // the part after the last ":" holds a "/"
           {"jan/sub/model:q4", P{"jan/sub/model", "q4"}},
           {"hf.co/jan/model:q4", std::nullopt},
           {"registry.example/model", std::nullopt},
           {":4b", std::nullopt},
           {"", std::nullopt},
       }) {
    auto got = registry_name(c.model);
    ASSERT_EQ(got.has_value(), c.name.has_value()) << c.model;
    if (got) {
      EXPECT_EQ((P{got->repository, got->tag}), *c.name) << c.model;
    }
  }
}

TEST(RegistryBuildOf, DigestOfTheBytesAndSizeOfLayersAndConfig) {
  // The digest belongs to the exact text passed in, so parsing and writing the manifest again
  // before this call would change it. It is expected as bare hex digits without an algorithm
  // prefix.
  auto empty = registry_build_of("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->digest, "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
  EXPECT_EQ(empty->size, 0u);
  struct Case {
    std::string manifest;
    uint64_t size;
  };
  // The size is the sum over config and layers, 10 + 100 + 1000 = 1110 in the first row. Values
  // that are negative, fractional or not numbers count as 0 instead of failing the whole manifest.
  // 4294967296 is 2^32, one more than 32 bits can hold.
  for (const Case& c : std::vector<Case>{
           {R"({"config":{"size":10},"layers":[{"size":100},{"size":1000}]})", 1110},
           {R"({"config":{"size":10},"layers":{"size":100}})", 10},          // layers not an array
           {R"({"config":{"size":-10},"layers":[{"size":100}]})", 100},      // a negative config size
           {R"({"layers":[{"size":1.5},{"size":"7"},7,{"size":4294967296}]})", 4294967296},
           {"[1,2]\n", 0},
       }) {
    auto b = registry_build_of(c.manifest);
    ASSERT_TRUE(b) << c.manifest;
    EXPECT_EQ(b->size, c.size) << c.manifest;
  }
  // A wrong shape is tolerated above, but text after the end of the JSON is an error.
  auto trailing = registry_build_of(R"({"layers":[]} x)");
  ASSERT_FALSE(trailing);
  EXPECT_TRUE(trailing.error().text.starts_with("manifest: ")) << trailing.error().text;
}

TEST(InstallSource, ByTheResolvedPath) {
  struct Case {
    const char* path;
    const char* source;
  } cases[] = {
      {"/Applications/Ollama.app/Contents/Resources/ollama", "app"},
      {"/opt/homebrew/Cellar/ollama/0.5/bin/ollama", "brew"},
      {"/home/linuxbrew/.linuxbrew/bin/ollama", "brew"},
      {"/usr/local/bin/ollama", "linux"},
      {"/usr/bin/ollama", "linux"},
      {"/home/jana/.local/bin/ollama", "linux"},
      {"C:/Users/jana/AppData/Local/Programs/Ollama/ollama.exe", "windows"},
      {"/mnt/c/Program Files/Ollama/OLLAMA.EXE", "windows"},
  };
  // Only the text of the path decides, so none of these files has to exist. The .exe ending counts
  // in either case and also under /mnt/c, where a Windows program is seen from Linux.
  for (const auto& c : cases) EXPECT_EQ(install_source_of(c.path), c.source) << c.path;
}

TEST(PresetsFor, ListedAndRecommendedByMemory) {
  using Names = std::vector<std::string>;
  // Marks the recommended model with "*", so one list shows both what is offered and what is
  // advised.
  auto names = [](uint64_t ram) {
    Names out;
    for (const auto& p : presets_for(ram, {})) out.push_back(p.nazov + (p.odporucany ? "*" : ""));
    return out;
  };
  // Being listed and being recommended have separate limits: gemma3:4b appears at 8 but is
  // recommended only from 12. At 32 the mark moves to gemma3:12b and stays there at 64, although a
  // larger model is then listed.
  EXPECT_EQ(names(7), Names{});
  EXPECT_EQ(names(8), (Names{"gemma3:4b"}));
  EXPECT_EQ(names(11), (Names{"gemma3:4b"}));
  EXPECT_EQ(names(12), (Names{"gemma3:4b*"}));
  EXPECT_EQ(names(16), (Names{"gemma3:4b*", "gemma3:12b", "qwen3:8b"}));
  EXPECT_EQ(names(32), (Names{"gemma3:4b", "gemma3:12b*", "qwen3:8b"}));
  EXPECT_EQ(names(64), (Names{"gemma3:4b", "gemma3:12b*", "gemma3:27b", "qwen3:8b"}));
  // Installed models are matched by the whole name, so gemma3:4b-it does not make gemma3:4b count
  // as downloaded.
  auto mine = presets_for(16, {{"qwen3:8b", "", 0}, {"gemma3:4b-it", "", 0}});
  ASSERT_EQ(mine.size(), 3u);
  EXPECT_FALSE(mine[0].stiahnuty);
  EXPECT_TRUE(mine[2].stiahnuty);
  EXPECT_EQ(mine[1].popis, "Gemma 3 12B — presnejšia slovenčina, dlhšie e-maily");
}

TEST(AppleInfo, FixedAnswerWithSortedMembers) {
  // The members are sorted by name, so the answer can be compared as plain text.
  EXPECT_EQ(apple_platform_info().dump(),
            R"({"jazyk":"","jazyk_podporovany":false,"podporovane":[],"stav":"ina_platforma"})");
}

}  // namespace
}  // namespace tarvion
