// tarvion            the native window
// tarvion --serve [--port N]   the browser mode on 127.0.0.1
#include <cstdio>
#include <cstring>
#include <string>

#include "run.hpp"

int main(int argc, char** argv) {
  tarvion::app::Options options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--serve") {
      options.serve = true;
    } else if (a == "--port" && i + 1 < argc) {
      char* end = nullptr;
      long p = std::strtol(argv[++i], &end, 10);
      if (!end || *end || p < 0 || p > 65535) {
        std::fprintf(stderr, "tarvion: neplatný port %s\n", argv[i]);
        return 2;
      }
      options.port = static_cast<int>(p);
    } else {
      std::fprintf(stderr, "použitie: tarvion [--serve [--port N]]\n");
      return 2;
    }
  }
  return tarvion::app::run(options);
}
