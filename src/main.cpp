// tarvion            the native window
// tarvion --serve [--port N]   the browser mode on 127.0.0.1
// tarvion --web-policies ORIGIN   prints the served content security policies (for tests)
#include <cstdio>
#include <cstring>
#include <string>

#include "run.hpp"
#include "shell/web_policies.hpp"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--web-policies") == 0) {
    std::printf("%s\n", tarvion::shell::web_policies_json(argv[2]).c_str());
    return 0;
  }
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
