// The browser mode, beside floors measured in the same run:
// - round trips of commands over one kept-alive connection, as the page sends them: the
//   median of `app_version` and of `cached_headers` (100 rows of a folder of 100,000),
//   beside a bare HTTP server on loopback answering a fixed text;
// - the page's start in headless Chromium: from the navigation's start to the page's mark
//   of its first painted message list (set where the native window reports it), in the
//   demonstration mode and with 100,000 cached headers; the first load of a fresh browser
//   profile, then the median of reloads. The floor: a bare page from the bare server that
//   sets the same mark after its first frame.
//
//   cmake --build build --target bench tarvion && build/bench/browser_mode_bench [ROUNDS] [RELOADS]
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app.hpp"
#include "bench_util.hpp"
#include "cache_fill.hpp"
#include "chromium_pipe.hpp"
#include "commands/commands.hpp"
#include "main_thread.hpp"
#include "shell/browser_mode.hpp"
#include "shell/config.hpp"
#include "shell/plugins.hpp"
#include "store/accounts.hpp"
#include "vault/vault_backend.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

// The performance mark the page sets once its first message list has been painted.
constexpr const char* kFirstListMark = "tarvion-first-list";
// The floor's page sets it after its first frame, the way the program's page does.
constexpr const char* kBarePage =
    "<!doctype html><script>requestAnimationFrame(() => setTimeout(() => "
    "performance.mark('tarvion-first-list'), 0))</script>";

// The median of `rounds` POSTs of `body` to `path` over one connection, in ms.
double median_ms(httplib::Client& cli, const httplib::Headers& headers, const std::string& path,
                 const std::string& body, int rounds, size_t* answer_size = nullptr) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto t = Clock::now();
    auto res = cli.Post(path.c_str(), headers, body, "application/json");
    times.push_back(ms_since(t));
    if (!res || res->status != 200) {
      std::fprintf(stderr, "%s failed\n", path.c_str());
      return -1;
    }
    if (answer_size) *answer_size = res->body.size();
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A client as a browser is one: kept alive, without Nagle's algorithm.
httplib::Client client(int port) {
  httplib::Client cli("127.0.0.1", port);
  cli.set_keep_alive(true);
  cli.set_tcp_nodelay(true);
  return cli;
}

// The page's start: the first load in a fresh profile, then the median of `reloads` reloads.
struct PageStart {
  double first = -1, warm = -1;
};

PageStart page_start(const fs::path& profile, const std::string& url, int reloads) {
  ChromiumPage page(profile, 1400, 860);
  if (!page.ok()) {
    std::fprintf(stderr, "chromium did not start\n");
    return {};
  }
  PageStart out;
  if (!page.load(url)) return out;
  out.first = page.mark(kFirstListMark).value_or(-1);
  std::vector<double> warm;
  for (int i = 0; i < reloads; ++i)
    if (page.load("")) warm.push_back(page.mark(kFirstListMark).value_or(-1));
  out.warm = median(warm);
  return out;
}

void print_start(const char* what, const PageStart& p, const PageStart& floor) {
  std::printf("%s: first load %.0f ms, reload median %.0f ms (floor + %.0f ms; goal 500 ms)\n", what, p.first, p.warm,
              p.warm - floor.warm);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int reloads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  vault_use_backend(std::make_shared<MemoryCredentials>());
  const fs::path root = fs::temp_directory_path() / ("browser-bench-" + std::to_string(::getpid()));
  fs::create_directories(root);

  // The floor: a bare server on loopback answering a fixed text, NODELAY on both sides.
  httplib::Server bare;
  bare.set_tcp_nodelay(true);
  bare.Post("/ipc", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"ok":"0.0.0"})", "application/json");
  });
  bare.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content(kBarePage, "text/html"); });
  int bare_port = bare.bind_to_any_port("127.0.0.1");
  std::thread bare_thread([&] { bare.listen_after_bind(); });
  while (!bare.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  app::App app{shell::build_app_config()};
  shell::register_plugins(app);
  app::register_all_commands(app.commands);
  std::promise<std::string> ready;
  auto url_future = ready.get_future();
  std::thread loop([&] {
    (void)shell::run_browser_mode(app, {0, root, [&](const std::string& u) { ready.set_value(u); }});
  });
  const std::string url = url_future.get();
  const auto colon = url.find(':', 7), slash = url.find('/', colon);
  const int port = std::stoi(url.substr(colon + 1, slash - colon - 1));
  const std::string token = url.substr(url.find("#token=") + 7);

  std::string account;
  {
    auto store = app.store();
    if (!store) {
      std::fprintf(stderr, "no store\n");
      return 1;
    }
    fill_inbox(*store, 100000);
    auto accounts = account_list(*store);
    if (!accounts || accounts->empty()) return 1;
    account = accounts->front().id;
  }

  const httplib::Headers headers = {{"X-Tarvion-Token", token}};
  const std::string version = R"({"cmd":"app_version","args":{}})";
  const std::string list = R"({"cmd":"cached_headers","args":{"accountId":")" + account +
                           R"(","folder":"INBOX","limit":100}})";
  auto floor_cli = client(bare_port);
  auto cli = client(port);
  // One request each first, so connections and caches are warm.
  (void)median_ms(floor_cli, {}, "/ipc", version, 1);
  (void)median_ms(cli, headers, "/ipc", version, 1);
  double floor = median_ms(floor_cli, {}, "/ipc", version, rounds);
  double v = median_ms(cli, headers, "/ipc", version, rounds);
  size_t list_size = 0;
  double l = median_ms(cli, headers, "/ipc", list, rounds, &list_size);
  std::printf("floor, bare loopback HTTP server, median of %d: %.3f ms\n", rounds, floor);
  std::printf("app_version over one kept-alive connection, median of %d: %.3f ms (%.1fx the floor; goal 2 ms)\n",
              rounds, v, v / floor);
  std::printf("cached_headers, 100 rows (%zu bytes), median of %d: %.3f ms (%.1fx the floor; goal 5 ms)\n", list_size,
              rounds, l, l / floor);
  std::fflush(stdout);  // the browser must not inherit a full buffer

  const std::string bare_url = "http://127.0.0.1:" + std::to_string(bare_port) + "/";
  auto bare_start = page_start(root / "chromium-bare", bare_url, reloads);
  ::setenv("TARVION_UKAZKA", "1", 1);
  auto demo_start = page_start(root / "chromium-demo", url, reloads);
  ::unsetenv("TARVION_UKAZKA");
  auto full_start = page_start(root / "chromium-full", url, reloads);
  std::printf("page start floor, bare page to its first frame: first load %.0f ms, reload median %.0f ms\n",
              bare_start.first, bare_start.warm);
  print_start("page start, demonstration mode, to the first painted list", demo_start, bare_start);
  print_start("page start, 100,000 cached headers, to the first painted list", full_start, bare_start);

  app::post_to_main([&] { app.quit(0); });
  loop.join();
  bare.stop();
  bare_thread.join();
  fs::remove_all(root);
  return 0;
}
