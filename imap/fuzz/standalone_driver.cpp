// A small stand-in for libFuzzer where the compiler has none (g++): runs every seed file
// given on the command line, then random mutations of them for TARVION_FUZZ_SECONDS
// (default 10). Run it under the address and undefined-behaviour sanitizers; an input that
// makes them fire (or that fails the target's own check with abort()) is written to ./crash-input first.
#include <sanitizer/common_interface_defs.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string current;

void dump_current() {
  std::ofstream("crash-input", std::ios::binary) << current;
  std::fprintf(stderr, "input written to crash-input (%zu bytes)\n", current.size());
}

void run(const std::string& input) {
  current = input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(current.data()), current.size());
}

const char* const kTokens[] = {"{5}\r\n", "{0}\r\n", "{99999999999}\r\n", "(", ")", "\"", "\\", "\r\n", "\n", " ",
                               "NIL", "* ", "+ ", "a1 OK ", "a1 NO ", "BODY[", "]", "<0>", "FETCH", "UID ", "[", "*",
                               "FLAGS (", "LIST ", "STATUS ", "SEARCH ", "EXISTS", "EXPUNGE", "4294967296", "\xc3"};

std::string mutate(std::string s, const std::vector<std::string>& seeds, std::mt19937& rng) {
  int steps = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < steps; ++i) {
    std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 5) {
      case 0:
        if (!s.empty() && at < s.size()) s[at] = static_cast<char>(rng());
        break;
      case 1:
        if (!s.empty() && at < s.size()) s.erase(at, 1 + rng() % 8);
        break;
      case 2: s.insert(at, kTokens[rng() % (sizeof kTokens / sizeof *kTokens)]); break;
      case 3: {
        const std::string& other = seeds[rng() % seeds.size()];
        std::size_t from = other.empty() ? 0 : rng() % other.size();
        s.insert(at, other.substr(from, 1 + rng() % 64));
        break;
      }
      default:
        if (at < s.size()) s.resize(at);
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  __sanitizer_set_death_callback(dump_current);
  // A target's own invariant check ends with abort(), which the sanitizers do not see.
  std::signal(SIGABRT, +[](int) {
    dump_current();
    std::_Exit(134);
  });
  std::vector<std::string> seeds;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::directory_iterator(p)) files.push_back(e.path());
    } else {
      files.push_back(p);
    }
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      seeds.push_back(ss.str());
    }
  }
  if (seeds.empty()) seeds.push_back("* 1 FETCH (UID 1 BODY[] {3}\r\nabc)\r\na1 OK done\r\n");
  for (const auto& s : seeds) run(s);

  const char* env = std::getenv("TARVION_FUZZ_SECONDS");
  auto budget = std::chrono::seconds(env ? std::atoi(env) : 10);
  auto end = std::chrono::steady_clock::now() + budget;
  std::mt19937 rng(12345);
  std::vector<std::string> pool = seeds;
  unsigned long runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    for (int i = 0; i < 256; ++i, ++runs) {
      std::string m = mutate(pool[rng() % pool.size()], seeds, rng);
      run(m);
      if (pool.size() < 4096 && rng() % 16 == 0) pool.push_back(std::move(m));
    }
  }
  std::printf("%lu runs, no failure\n", runs);
  return 0;
}
