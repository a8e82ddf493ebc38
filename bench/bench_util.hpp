// Helpers of the benchmarks that run against real peers: wall time, the peak resident
// size, and a peer's DIR/env file.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Resets the peak resident size and answers it later, in MiB.
// The three load averages of /proc/loadavg, as they read there.
inline std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }
// One kB figure of /proc/self/status ("VmHWM:", "VmRSS:"), in MiB.
inline double status_mib(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field)) return std::stod(line.substr(field.size())) / 1024.0;
  return 0;
}
inline double peak_mib() { return status_mib("VmHWM:"); }

// The resident size now, in MiB (a peak is read beside it, to show what one step added).
inline double resident_mib() { return status_mib("VmRSS:"); }

inline std::map<std::string, std::string> read_env(const std::filesystem::path& file) {
  std::map<std::string, std::string> env;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (auto eq = line.find('='); eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
  return env;
}

// The Dovecot peer in ROOT/peer with the mail of SEED, trusted through SSL_CERT_FILE, stopped
// when this goes; ok() is false (with a line on stderr) when it did not start.
class DovecotPeer {
 public:
  DovecotPeer(const std::filesystem::path& root, const std::filesystem::path& seed) : dir_(root / "peer") {
    if (std::system((script() + " start '" + dir_.string() + "' '" + seed.string() + "' >/dev/null").c_str()) != 0) {
      std::fprintf(stderr, "dovecot did not start\n");
      return;
    }
    env = read_env(dir_ / "env");
    ::setenv("SSL_CERT_FILE", env["CA_FILE"].c_str(), 1);
  }
  ~DovecotPeer() { (void)std::system((script() + " stop '" + dir_.string() + "' >/dev/null").c_str()); }
  DovecotPeer(const DovecotPeer&) = delete;
  DovecotPeer& operator=(const DovecotPeer&) = delete;

  bool ok() const { return !env.empty(); }
  std::map<std::string, std::string> env;

 private:
  static std::string script() { return std::string(TARVION_SOURCE_DIR) + "/scripts/peers/dovecot"; }
  std::filesystem::path dir_;
};

}  // namespace tarvion::bench
