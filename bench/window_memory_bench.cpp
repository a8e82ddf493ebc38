// Memory of the native window: the proportional set size (PSS) of the program and of
// every process it started (WebKit's web and network processes), once it has settled,
// beside the floor of a bare WebKit view on an empty page started the same way in the
// same run. Needs Xvfb; the program is build/tarvion.
//
//   cmake --build build --target bench tarvion && build/bench/window_memory_bench
//
// The window shows the start page of a fresh data directory; the demonstration mode and
// a filled cache are switched on in the page and are not reached from here.
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "shell/render_node.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<pid_t> children(pid_t pid) {
  std::vector<pid_t> out;
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (pid_t c; in >> c;) out.push_back(c);
  return out;
}

// PSS in KiB of `pid` and its descendants, by process name.
void tree_pss(pid_t pid, std::map<std::string, long>& by_name) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string comm;
  std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> comm;
  for (std::string key; rollup >> key;) {
    long kib = 0;
    if (key == "Pss:" && rollup >> kib) {
      by_name[comm] += kib;
      break;
    }
  }
  for (pid_t c : children(pid)) tree_pss(c, by_name);
}

long total(const std::map<std::string, long>& m) {
  long t = 0;
  for (const auto& [_, v] : m) t += v;
  return t;
}

// Waits until the tree's PSS has stayed within 1 MiB over three half-second readings
// (at most 40 s), then answers it.
std::map<std::string, long> settled_pss(pid_t pid) {
  std::map<std::string, long> last;
  int steady = 0;
  for (int i = 0; i < 80 && steady < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::map<std::string, long> now;
    tree_pss(pid, now);
    steady = std::labs(total(now) - total(last)) < 1024 && total(now) > 0 ? steady + 1 : 0;
    last = std::move(now);
  }
  return last;
}

void print(const char* what, const std::map<std::string, long>& m) {
  std::printf("%s: %.0f MiB (", what, total(m) / 1024.0);
  const char* sep = "";
  for (const auto& [name, kib] : m)
    if (kib >= 1024) {
      std::printf("%s%s %.0f", sep, name.c_str(), kib / 1024.0);
      sep = ", ";
    }
  std::printf(")\n");
}

// The floor: a window with a web view on about:blank, same compositing choice as the
// program.
[[noreturn]] void bare_view() {
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  if (!tarvion::shell::has_render_node())
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, "about:blank");
  gtk_main();
  std::_Exit(0);
}

pid_t start(const fs::path& home, bool bare) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  if (bare) bare_view();
  const std::string program = std::string(TARVION_BINARY_DIR) + "/tarvion";
  ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  std::_Exit(127);
}

void stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("window-memory-bench-" + std::to_string(::getpid()));
  fs::create_directories(root);
  const std::string display = ":" + std::to_string(500 + ::getpid() % 400);
  pid_t xvfb = ::fork();
  if (xvfb == 0) {
    ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::setenv("DISPLAY", display.c_str(), 1);
  std::this_thread::sleep_for(std::chrono::seconds(1));  // Xvfb has no readiness signal here

  std::printf("GPU render node: %s\n", tarvion::shell::has_render_node() ? "yes" : "no (compositing off)");
  std::fflush(stdout);  // the children must not inherit a full buffer
  pid_t bare = start(root / "bare", true);
  auto floor = settled_pss(bare);
  stop(bare);
  pid_t program = start(root / "program", false);
  auto window = settled_pss(program);
  stop(program);
  print("floor, bare web view on about:blank", floor);
  print("the program's window, start page", window);
  std::printf("ratio to the floor: %.2fx (goal: 150 MiB in demonstration mode)\n",
              static_cast<double>(total(window)) / static_cast<double>(total(floor)));
  stop(xvfb);
  fs::remove_all(root);
  return 0;
}
