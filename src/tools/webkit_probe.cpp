// tarvion-webkit-probe SCRIPT.js [FRAMES.js]: the native window exactly as `tarvion` opens it,
// with one script run in its page before the front end (and optionally one in every frame of
// the page). Browser tests use it to drive the real window in WebKitGTK; the shipped program
// has no such door.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "run.hpp"

namespace {

std::optional<std::string> read_script(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tarvion-webkit-probe: súbor %s sa nedá čítať\n", path);
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "použitie: tarvion-webkit-probe SKRIPT.js [RÁMCE.js]\n");
    return 2;
  }
  tarvion::app::Options options;
  auto page = read_script(argv[1]);
  if (!page) return 2;
  options.page_script = std::move(*page);
  if (argc == 3) {
    auto frames = read_script(argv[2]);
    if (!frames) return 2;
    options.frame_script = std::move(*frames);
  }
  return tarvion::app::run(options);
}
