// The two pages a newcomer reads first stay true to the tree: every file or folder
// ARCHITECTURE.md names exists, and the README's list of the core's folders is the list
// core/CMakeLists.txt builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/file_text.hpp"

namespace tarvion {
namespace {

namespace fs = std::filesystem;

// Each match of group 1 of `re` in `text`.
std::vector<std::string> matches(const std::string& text, const std::regex& re) {
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

TEST(HouseDocs, EveryFileTheArchitectureNamesExists) {
  const fs::path root = TARVION_SOURCE_DIR;
  const std::string page = testing::file_text(root / "ARCHITECTURE.md");
  ASSERT_FALSE(page.empty());
  // Paths with a file name (core/base/error_kinds.def, mail/tests/fake_mail_server.hpp) and
  // the pages beside this one (DESIGN.md).
  const std::regex path(R"(((?:[A-Za-z0-9_]+/)*[A-Za-z0-9_]+\.(?:cpp|hpp|ts|vue|cmake|def|txt|mjs|md)(?:\.in)?))");
  std::vector<std::string> missing;
  for (const std::string& p : matches(page, path)) {
    // A name inside a folder the page is describing is read from the core, the application
    // and the front end's roots too, as the page writes them.
    // The page's patterns (core/NAME/x.hpp) name no file.
    if (p.find("NAME") != std::string::npos || fs::path(p).stem() == "x" || fs::path(p).stem() == "x_test") continue;
    bool found = false;
    for (const char* base : {"", "core/", "src/", "ui/", "ui/src/lib/", "ui/src/"})
      if (fs::exists(root / (std::string(base) + p))) found = true;
    if (!found) missing.push_back(p);
  }
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

TEST(HouseDocs, TheReadmeListsEveryCoreFolder) {
  const fs::path root = TARVION_SOURCE_DIR;
  const std::string cmake = testing::file_text(root / "core/CMakeLists.txt");
  std::set<std::string> built;
  for (const std::string& n : matches(cmake, std::regex(R"(\ncore_folder\(([a-z]+))"))) built.insert(n);
  ASSERT_FALSE(built.empty());
  const std::string readme = testing::file_text(root / "README.md");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(readme, m, std::regex(R"(one folder per subsystem \(([^)]*)\))")));
  std::set<std::string> listed;
  for (const std::string& n : matches(m[1].str(), std::regex(R"(([a-z]+))"))) listed.insert(n);
  EXPECT_EQ(listed, built);
}

}  // namespace
}  // namespace tarvion
