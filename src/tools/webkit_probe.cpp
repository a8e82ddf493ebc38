// tarvion-webkit-probe SCRIPT.js: the native window exactly as `tarvion` opens it, with one
// script run in its page before the front end. Browser tests use it to drive the real window
// in WebKitGTK; the shipped program has no such door.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "run.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "použitie: tarvion-webkit-probe SKRIPT.js\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tarvion-webkit-probe: súbor %s sa nedá čítať\n", argv[1]);
    return 2;
  }
  tarvion::app::Options options;
  options.page_script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return tarvion::app::run(options);
}
