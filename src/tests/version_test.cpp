// The version is set once, as the project's version in the top CMakeLists.txt: the program
// reads it from the header CMake writes, and no source spells it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/version.hpp"
#include "support/file_text.hpp"

namespace tarvion {
namespace {

namespace fs = std::filesystem;

TEST(Version, IsTheProjectsAndWrittenNowhereElse) {
  const fs::path root = TARVION_SOURCE_DIR;
  std::smatch m;
  const std::string cmake = testing::file_text(root / "CMakeLists.txt");
  ASSERT_TRUE(std::regex_search(cmake, m, std::regex(R"(project\(tarvion VERSION ([0-9.]+))")));
  const std::string version = m[1];
  EXPECT_EQ(kTarvionVersion, version);
  const std::string quoted = "\"" + version + "\"";
  std::vector<std::string> spelled;
  for (const char* dir : {"core", "src", "imap"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
      const fs::path& p = e.path();
      if (!e.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".hpp")) continue;
      if (p.string().find("/tests/") != std::string::npos) continue;
      if (testing::file_text(p).find(quoted) != std::string::npos) spelled.push_back(p.lexically_relative(root).string());
    }
  }
  EXPECT_TRUE(spelled.empty()) << ::testing::PrintToString(spelled);
}

}  // namespace
}  // namespace tarvion
