// Round trips of commands through the browser mode over one kept-alive connection, as
// the page sends them: the median of `app_version` and of `cached_headers` (100 rows),
// beside the floor of a bare HTTP server on loopback answering a fixed text in the same
// run.
//
//   cmake --build build --target bench && build/bench/browser_mode_bench [ROUNDS]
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
#include "commands/commands.hpp"
#include "main_thread.hpp"
#include "shell/browser_mode.hpp"
#include "shell/config.hpp"
#include "shell/plugins.hpp"
#include "store/store_messages.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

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

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  const fs::path root = fs::temp_directory_path() / ("browser-bench-" + std::to_string(::getpid()));
  fs::create_directories(root);

  // The floor: a bare server on loopback answering a fixed text, NODELAY on both sides.
  httplib::Server bare;
  bare.set_tcp_nodelay(true);
  bare.Post("/ipc", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"ok":"0.0.0"})", "application/json");
  });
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

  const std::string account = "a1b2c3d4-0000-4000-8000-000000000001";
  {
    auto store = app.store();
    std::vector<MessageSummary> rows(100);
    for (uint32_t i = 0; i < rows.size(); ++i) {
      rows[i].uid = i + 1;
      rows[i].subject = "Sprava " + std::to_string(i);
      rows[i].from_name = "Jana Vzorova";
      rows[i].from_email = "jana@example.test";
      rows[i].date = "2026-11-" + std::to_string(10 + i % 18) + "T10:00:00+00:00";
      rows[i].snippet = "Dobry den, podklady k cislu " + std::to_string(i);
      rows[i].size = 2000 + i;
    }
    if (!store || !upsert_headers(*store, account, "INBOX", rows)) {
      std::fprintf(stderr, "cannot fill the cache\n");
      return 1;
    }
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

  app::post_to_main([&] { app.quit(0); });
  loop.join();
  bare.stop();
  bare_thread.join();
  fs::remove_all(root);
  return 0;
}
