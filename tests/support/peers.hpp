// Real peers for integration tests. `scripts/peers/NAME start DIR` starts the peer on
// 127.0.0.1 with free ports inside DIR and writes DIR/env (KEY=VALUE lines: ports, paths,
// credentials); `scripts/peers/NAME stop DIR` stops it by its PID. A Peer runs both.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "support/temp_dir.hpp"

namespace tarvion::testing {

class Peer {
 public:
  // Starts the peer; on failure the test fails with the script's output and
  // ok() is false.
  explicit Peer(const std::string& name, const std::string& args = "");
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool ok() const { return ok_; }
  const std::string& get(const std::string& key) const;
  int port(const std::string& key) const { return std::stoi(get(key)); }
  const std::filesystem::path& dir() const { return dir_->path(); }

 private:
  std::string name_;
  std::unique_ptr<TempDir> dir_;
  std::map<std::string, std::string> env_;
  bool ok_ = false;
};

// Path of a file of the source tree, e.g. source_path("scripts/peers/dovecot").
std::filesystem::path source_path(const std::string& rel);

}  // namespace tarvion::testing
