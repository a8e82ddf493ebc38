/*
 * Ties a peer's script to the life of a Peer: the constructor starts it and loads the env file it
 * left, the destructor stops it with the same directory. ok_ turns true only after a successful
 * start.
 */
#include "support/peers.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tarvion::testing {

std::filesystem::path source_path(const std::string& rel) { return std::filesystem::path(TARVION_SOURCE_DIR) / rel; }

static std::string run(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = ::pclose(p);
  return out;
}

Peer::Peer(const std::string& name, const std::string& args) : name_(name), dir_(std::make_unique<TempDir>(name)) {
  std::string script = source_path("scripts/peers/" + name).string();
  int status = 0;
  // args reaches the shell as written, so it can hold several arguments, and callers quote their
  // own paths.
  std::string out = run("'" + script + "' start '" + dir_->path().string() + "' " + args, status);
  if (status != 0) {
    ADD_FAILURE() << "peer " << name << " did not start:\n" << out;
    return;
  }
  std::ifstream env(dir_->path() / "env");
  std::string line;
  while (std::getline(env, line)) {
    // Splits at the first equals sign, so A=b=c gives key A and value b=c.
    auto eq = line.find('=');
    if (eq != std::string::npos) env_[line.substr(0, eq)] = line.substr(eq + 1);
  }
  ok_ = true;
}

Peer::~Peer() {
  int status = 0;
  std::string script = source_path("scripts/peers/" + name_).string();
  run("'" + script + "' stop '" + dir_->path().string() + "'", status);
}

const std::string& Peer::get(const std::string& key) const {
  static const std::string empty;
  auto it = env_.find(key);
  return it == env_.end() ? empty : it->second;
}

}  // namespace tarvion::testing
