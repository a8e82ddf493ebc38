/*
 * Checks how the Ollama program is located and how installed memory is turned into whole GiB.
 * Candidate paths come from PATH first and then from a fixed list, and the search returns the
 * first one that is a file. The search tests change PATH for the whole process, so the fixture
 * saves and restores it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ai/memory.hpp"
#include "ai/runtime.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

using Paths = std::vector<std::string>;
// The order matters, because the lists are compared element by element.
const Paths kFixed = {"/opt/homebrew/bin/ollama", "/usr/local/bin/ollama", "/usr/bin/ollama",
                      "/Applications/Ollama.app/Contents/Resources/ollama"};

Paths with_fixed(Paths p) {
  p.insert(p.end(), kFixed.begin(), kFixed.end());
  return p;
}

TEST(OllamaCandidates, AbsolutePathEntriesThenTheFixedPaths) {
  EXPECT_EQ(ollama_candidates("/a/bin:/b/"), with_fixed({"/a/bin/ollama", "/b/ollama"}));
  // Empty and relative entries would run a program of the current directory.
  EXPECT_EQ(ollama_candidates(":/a::bin:./x:/c:"), with_fixed({"/a/ollama", "/c/ollama"}));
  EXPECT_EQ(ollama_candidates(""), kFixed);
  EXPECT_EQ(ollama_candidates(std::nullopt), kFixed);
  // One invalid byte discards the whole of PATH, including the good entry /a before it.
  EXPECT_EQ(ollama_candidates("/a:\xff/b"), kFixed);  // not valid text
  EXPECT_EQ(ollama_candidates("\"/a;b\""), kFixed);   // no Windows quoting here
}

class FindOllamaExe : public ::testing::Test {
 protected:
  // The fixed paths are searched whatever PATH says, so a runtime installed there would be found
  // where a test expects nothing. PATH is saved before the skip because TearDown runs even then.
  void SetUp() override {
    if (const char* p = std::getenv("PATH")) old_ = p;
    for (const auto& f : kFixed)
      if (std::filesystem::exists(f)) GTEST_SKIP() << "a runtime is installed at " << f;
  }
  void TearDown() override { ::setenv("PATH", old_.c_str(), 1); }
  // The file gets no execute permission, and the tests still expect it to be found.
  void make_file(const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n";
  }
  testing::TempDir dir_{"find-ollama"};
  std::string old_;
};

TEST_F(FindOllamaExe, DirectoriesAndMissingFilesArePassedOver) {
  auto d = dir_.path();
  std::filesystem::create_directories(d / "one/ollama");  // a directory of that name
  make_file(d / "two/ollama");
  std::filesystem::create_directories(d / "three");
  std::filesystem::create_symlink(d / "two/ollama", d / "three/ollama");
  // The order puts a missing directory first, then a directory named ollama, then the link. The
  // link must win over the real file in "two", and its own path is returned, not that of its
  // target.
  std::string path = (d / "none").string() + ":" + (d / "one").string() + ":" + (d / "three").string() + ":" +
                     (d / "two").string();
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(find_ollama_exe(), (d / "three/ollama").string());  // the link is followed
  ::setenv("PATH", (d / "one").c_str(), 1);
  EXPECT_EQ(find_ollama_exe(), std::nullopt);
}

TEST(InstalledMemory, WholeGibRoundedDown) {
  constexpr uint64_t gib = uint64_t{1} << 30;
  EXPECT_EQ(ram_gb_from_bytes(16 * gib), 16u);
  EXPECT_EQ(ram_gb_from_bytes(16 * gib - 1), 15u);
  EXPECT_EQ(ram_gb_from_bytes(gib - 1), 0u);
  // The largest input shows that nothing is added before dividing, since rounding up would
  // overflow: (2^64 - 1) / 2^30 rounds down to 2^34 - 1.
  EXPECT_EQ(ram_gb_from_bytes(UINT64_MAX), (uint64_t{1} << 34) - 1);
  EXPECT_GT(total_ram_gb(), 0u);  // no machine that runs the tests has less than 1 GiB
}

}  // namespace
}  // namespace tarvion
