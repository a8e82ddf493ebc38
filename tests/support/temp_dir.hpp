// A fresh temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace tarvion::testing {

class TempDir {
 public:
  explicit TempDir(const std::string& tag = "t");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The whole file as text; empty when it cannot be read.
std::string read_text_file(const std::filesystem::path& path);
// Writes `text` as the file ROOT/REL, making its folders first (a Maildir file, a seed).
void write_seed(const std::filesystem::path& root, const std::string& rel, const std::string& text);

}  // namespace tarvion::testing
