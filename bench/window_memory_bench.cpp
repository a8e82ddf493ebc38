// Start and memory of the native window, under Xvfb (the program is build/tarvion), in
// three settings: the start page of a fresh data directory, the demonstration mode
// (TARVION_UKAZKA=1), and one account with 100,000 cached INBOX headers (its search index
// filled) whose list the default view shows.
//
// Start: the time from exec to the page's report that it has painted its first message
// list (the zoznam_vykresleny command, which writes one line to standard error when
// TARVION_START_PROBE is set); the first start of a setting, then the median of the
// warm starts after it. Beside it, the page's own share by its clock, from its navigation
// start to that report, which leaves out the process's and the engine's start before it.
// Memory: the proportional set size (PSS) of the program and of every process it started
// (WebKit's web and network processes), once it has settled. Beside both, the floor: a bare
// WebKit view on an empty page that reports its first painted frame the same way, in the
// same run, three times: forked from this process (its libraries already loaded and
// relocated, their pages shared with this process), started by exec like the program (it
// loads and relocates its libraries itself, some 70-100 ms, and owns those pages), and
// started by exec with its web process sandboxed as the program's is (bubblewrap and the
// D-Bus proxy it starts first). A fourth floor is that last one on a page of about as many
// plain text rows as the program's list shows: the engine's own first layout and paint of text
// (its fonts found, their glyphs drawn), which an empty page never pays.
// The page's phases: the page tells, with its first list, when each step of its start was
// done by its own clock (the script arrived and parsed, its modules run, the window's first
// render, the accounts and settings in, the first rows in, the list in the document, the list
// painted; the fonts ready, and the document's, style sheet's and script's arrival where the
// engine keeps resource timing); their medians over the warm starts are printed in order.
// With --beside BUILD_DIR, another build's program (main's, say) is started the same way
// in turn with this one in every setting, so that both are measured in one run on one cache.
//
// With --walk, the window as a user meets it in a very long folder instead: COUNT cached headers
// (a million unless told) in the INBOX of one account, threads off (on with --threads), the list scrolled to its
// bottom by the mouse wheel in bursts of notches (the X server's test extension; each burst drawn
// before the next, until the wheel moves the list no more; how long the list took to stand still
// with rows shown after each burst), and the RSS and PSS of each process
// (the program, WebKit's web and network processes) at the folder's top and at its bottom, beside
// the sandboxed floor's, each build (this one, and the --beside one in turn) ROUNDS times, with
// each process's anonymous memory (what WebKit's memory-pressure handler weighs). Set
// WALK_SHOTS to a folder to keep the screen at the top and the bottom as PPM images, and every
// process's mappings (smaps) there; WALK_LINGER to a number of seconds to print the memory every
// 10 s that long after the bottom.
//
//   cmake --build build --target bench tarvion && build/bench/window_memory_bench [WARM_STARTS] [--beside BUILD_DIR]
//   build/bench/window_memory_bench --walk [COUNT] [--threads] [--rounds ROUNDS] [--burst NOTCHES] [--beside BUILD_DIR]
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_util.hpp"
#include "cache_fill.hpp"
#include "million_cache.hpp"
#include "base/paths.hpp"
#include "profile/profile_store.hpp"
#include "setup.hpp"
#include "shell/render_node.hpp"
#include "store/store.hpp"
#include "vault/vault_backend.hpp"
#include "window_walk.hpp"  // last: Xlib's macros

namespace {

namespace fs = std::filesystem;

std::vector<pid_t> children(pid_t pid) {
  std::vector<pid_t> out;
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (pid_t c; in >> c;) out.push_back(c);
  return out;
}

// The resident set (RSS: every page mapped, shared ones whole) and its proportional share
// (PSS: a shared page split among those that map it), in KiB.
struct Kib {
  long rss = 0;
  long pss = 0;
  long anon = 0;  // anonymous memory: what the engine's memory-pressure handler weighs
};

// RSS, PSS and anonymous memory of `pid` and its descendants, by process name.
void tree_memory(pid_t pid, std::map<std::string, Kib>& by_name) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string comm;
  std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> comm;
  Kib& k = by_name[comm];
  for (std::string key; rollup >> key;) {
    long kib = 0;
    if (key == "Rss:" && rollup >> kib) k.rss += kib;
    if (key == "Pss:" && rollup >> kib) k.pss += kib;
    if (key == "Anonymous:" && rollup >> kib) {
      k.anon += kib;
      break;
    }
  }
  for (pid_t c : children(pid)) tree_memory(c, by_name);
}

std::map<std::string, long> pss_of(const std::map<std::string, Kib>& m) {
  std::map<std::string, long> out;
  for (const auto& [name, k] : m) out[name] = k.pss;
  return out;
}

long total(const std::map<std::string, long>& m) {
  long t = 0;
  for (const auto& [_, v] : m) t += v;
  return t;
}

// Waits until the tree's PSS has stayed within 1 MiB over three half-second readings
// (at most 40 s), then answers its memory.
std::map<std::string, Kib> settled_memory(pid_t pid) {
  std::map<std::string, Kib> last;
  int steady = 0;
  for (int i = 0; i < 80 && steady < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::map<std::string, Kib> now;
    tree_memory(pid, now);
    const long was = total(pss_of(last)), is = total(pss_of(now));
    steady = std::labs(is - was) < 1024 && is > 0 ? steady + 1 : 0;
    last = std::move(now);
  }
  return last;
}

std::map<std::string, long> settled_pss(pid_t pid) { return pss_of(settled_memory(pid)); }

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

// The floor: a window with a web view on an empty page, same compositing choice as the
// program. The page reports its first painted frame the way the program's page does, so
// that the floor of the start is measured the same way.
constexpr const char* kProbeScript =
    "<script>requestAnimationFrame(() => setTimeout(() => "
    "webkit.messageHandlers.probe.postMessage(Math.round(performance.now())), 0))</script>";

// Rows of a name, a time, a subject and a line of text, as a list shows them, in the engine's
// own sans-serif.
std::string text_page() {
  constexpr const char* kRow =
      "<div style='padding: 12px'><b>Mária Kováčová</b> <span style='float: right; font-size: 12px'>10:42</span>"
      "<div style='font-weight: 600'>Porada o rozpočte</div><div style='font-size: 13px; color: #565d6b'>Ahoj, "
      "posielam podklady k zajtrajšej porade, pozri si, prosím, tabuľku v prílohe…</div></div>";
  std::string page = "<!doctype html><html lang=sk><body style='font: 14px sans-serif; margin: 0'>";
  for (int i = 0; i < 12; ++i) page += kRow;
  return page + "</body></html>";
}

[[noreturn]] void bare_view(bool sandboxed, bool text = false) {
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  g_signal_connect(ucm, "script-message-received::probe",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer) {
                     std::fprintf(stderr, "tarvion: prvý zoznam vykreslený, stránka %d ms\n",
                                  jsc_value_to_int32(webkit_javascript_result_get_js_value(r)));
                     std::fflush(stderr);
                   }),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(ucm, "probe");
  WebKitWebContext* ctx = webkit_web_context_new();
  webkit_web_context_set_sandbox_enabled(ctx, sandboxed);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm, nullptr));
  if (!tarvion::shell::has_render_node())
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  const std::string page = (text ? text_page() : "<!doctype html>") + kProbeScript;
  webkit_web_view_load_html(view, page.c_str(), "about:blank");
  gtk_main();
  std::_Exit(0);
}

struct Setting {
  const char* name;
  fs::path home;
  bool demo = false;
  bool bare = false;
  bool bare_exec = false;  // the floor started by exec of this program
  bool sandboxed = false;  // the exec'd floor's web process sandboxed
  std::string program;     // the program started; empty: this build's
  bool text = false;       // the exec'd floor on a page of text
};

constexpr const char* kBareViewArgument = "--bare-view";
constexpr const char* kSandboxedBareViewArgument = "--bare-view-sandboxed";
constexpr const char* kTextViewArgument = "--bare-view-text";

struct Started {
  pid_t pid = -1;
  int err = -1;  // the read end of the program's standard error
};

Started start(const Setting& s) {
  int fds[2];
  if (::pipe(fds) != 0) std::_Exit(1);
  pid_t pid = ::fork();
  if (pid != 0) {
    ::close(fds[1]);
    return {pid, fds[0]};
  }
  ::close(fds[0]);
  ::dup2(fds[1], 2);
  ::setenv("XDG_DATA_HOME", (s.home / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (s.home / "cache").c_str(), 1);
  ::setenv("TARVION_START_PROBE", "1", 1);
  if (s.demo) ::setenv("TARVION_UKAZKA", "1", 1);
  if (s.bare && !s.bare_exec) bare_view(false);
  if (s.bare_exec) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();  // its name, not "exe"
    const char* argument = s.text ? kTextViewArgument : s.sandboxed ? kSandboxedBareViewArgument : kBareViewArgument;
    ::execl(self.c_str(), self.c_str(), argument, static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  const std::string program = s.program.empty() ? std::string(TARVION_BINARY_DIR) + "/tarvion" : s.program;
  ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  std::_Exit(127);
}

// Reads the program's standard error to its end in the background, so that it never
// blocks on a full pipe.
std::thread drain_rest(int fd) {
  return std::thread([fd] {
    char b[4096];
    while (::read(fd, b, sizeof b) > 0) {
    }
    ::close(fd);
  });
}

using Phases = std::vector<std::pair<std::string, double>>;

// "tarvion: fázy stránky: skript 41, moduly 63\n" → its phases, in their order.
Phases read_phases(std::string_view seen) {
  Phases out;
  constexpr std::string_view kPhases = "tarvion: fázy stránky: ";
  auto at = seen.find(kPhases);
  if (at == std::string_view::npos) return out;
  std::string_view line = seen.substr(at + kPhases.size());
  line = line.substr(0, line.find('\n'));
  while (!line.empty()) {
    std::string_view item = line.substr(0, line.find(", "));
    line.remove_prefix(std::min(line.size(), item.size() + 2));
    auto space = item.rfind(' ');
    if (space == std::string_view::npos) continue;
    out.emplace_back(std::string(item.substr(0, space)), std::atof(std::string(item.substr(space + 1)).c_str()));
  }
  return out;
}

// Milliseconds until the program reports its first painted list (at most 30 s; -1 when it
// did not), and the page's share of them by its own clock (from its navigation start; -1
// when not told) with its phases (none when not told). The rest of its standard error is
// drained in the background.
double until_first_list(Started& p, tarvion::bench::Clock::time_point t0, std::thread& drain, double& page_ms,
                        Phases& phases) {
  page_ms = -1;
  std::string seen;
  double ms = -1;
  char buf[4096];
  for (;;) {
    pollfd pfd{p.err, POLLIN, 0};
    if (::poll(&pfd, 1, 30000) <= 0) break;
    ssize_t n = ::read(p.err, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
    constexpr std::string_view kLine = "prvý zoznam vykreslený";
    if (auto at = seen.find(kLine); at != std::string::npos && seen.find('\n', at) != std::string::npos) {
      ms = tarvion::bench::ms_since(t0);
      constexpr std::string_view kPage = ", stránka ";
      if (seen.compare(at + kLine.size(), kPage.size(), kPage) == 0)
        page_ms = std::atof(seen.c_str() + at + kLine.size() + kPage.size());
      // The phases come in the same write, when the page tells them (a build before them does not).
      phases = read_phases(seen);
      break;
    }
  }
  drain = drain_rest(p.err);
  return ms;
}

void stop(Started& p, std::thread& drain) {
  ::kill(p.pid, SIGTERM);
  ::waitpid(p.pid, nullptr, 0);
  if (drain.joinable()) drain.join();
}

void fill_cache(const fs::path& data_dir, int count) {
  using namespace tarvion;
  fs::create_directories(data_dir);
  vault_use_backend(std::make_shared<MemoryCredentials>());
  auto store = open_store(data_dir / app::kDatabaseFile);
  if (!store) std::fprintf(stderr, "store\n"), std::exit(1);
  bench::fill_inbox(*store, count);
}

// The floors' warm medians, once measured: the program's starts are printed beside them.
double floor_warm_ms = -1;
double exec_floor_warm_ms = -1;
double sandboxed_floor_warm_ms = -1;
double sandboxed_floor_page_ms = -1;  // its page's share
double text_floor_warm_ms = -1;
double text_floor_page_ms = -1;

// What the starts of one setting measured.
struct Measured {
  std::vector<double> times, page_times;
  std::vector<std::string> phase_order;
  std::map<std::string, std::vector<double>> phase_times;
  std::map<std::string, long> pss;
};

// A warm start's page time and phases.
void page_times_push(Measured& out, double page_ms, const Phases& phases) {
  out.page_times.push_back(page_ms);
  for (const auto& [name, at] : phases) {
    if (!out.phase_times.contains(name)) out.phase_order.push_back(name);
    out.phase_times[name].push_back(at);
  }
}

// Start `i` of a setting (0: its first start), timed to its first list; the settled memory
// when `settle`.
void start_once(const Setting& s, int i, bool timed, bool settle, Measured& out) {
  std::thread drain;
  auto t0 = tarvion::bench::Clock::now();
  Started p = start(s);
  double page_ms = -1;
  Phases phases;
  double ms = timed ? until_first_list(p, t0, drain, page_ms, phases) : 0;
  if (!timed) drain = drain_rest(p.err);
  out.times.push_back(ms);
  if (i > 0) page_times_push(out, page_ms, phases);
  if (settle) out.pss = settled_pss(p.pid);
  stop(p, drain);
}

void print_times(const Setting& s, const Measured& r) {
  std::vector<double> rest(r.times.begin() + 1, r.times.end());
  double m = tarvion::bench::median(rest);
  double page = tarvion::bench::median(r.page_times);
  std::printf("%s: exec to the reported first paint: first start %.0f ms, warm median of %zu %.0f ms", s.name,
              r.times.front(), rest.size(), m);
  std::printf(" (of them the page's, from its navigation start: %.0f ms", page);
  if (!s.bare)
    std::printf(", sandboxed floor's page + %.0f ms, text floor's page + %.0f ms", page - sandboxed_floor_page_ms,
                page - text_floor_page_ms);
  std::printf(")");
  if (s.text) {
    text_floor_warm_ms = m;
    text_floor_page_ms = page;
  } else if (s.sandboxed) {
    sandboxed_floor_warm_ms = m;
    sandboxed_floor_page_ms = page;
  } else if (s.bare_exec)
    exec_floor_warm_ms = m;
  else if (s.bare)
    floor_warm_ms = m;
  else
    std::printf(
        " (floor + %.0f ms, exec'd floor + %.0f ms, sandboxed exec'd floor + %.0f ms, text floor + %.0f ms; goal "
        "floor + 200 ms)",
        m - floor_warm_ms, m - exec_floor_warm_ms, m - sandboxed_floor_warm_ms, m - text_floor_warm_ms);
  std::printf("\n");
  if (!r.phase_order.empty()) {
    std::printf("  the page's phases, warm medians in ms from its navigation start:");
    for (const auto& name : r.phase_order)
      std::printf(" %s %.0f", name.c_str(), tarvion::bench::median(r.phase_times.at(name)));
    std::printf("\n");
  }
}

// Starts each setting 1 + warm times, timing each start to its first list, and measures the
// settled memory of each setting's last start. Two settings (one build beside another) take
// turns start by start, the one started first changing every round, so that neither build's
// starts all fall in one stretch of a shared machine's load.
std::vector<std::map<std::string, long>> run_beside(const std::vector<Setting>& settings, int warm, bool timed) {
  std::vector<Measured> measured(settings.size());
  for (int i = 0; i <= warm; ++i)
    for (size_t k = 0; k < settings.size(); ++k) {
      size_t at = i % 2 ? settings.size() - 1 - k : k;
      start_once(settings[at], i, timed, i == warm, measured[at]);
    }
  std::vector<std::map<std::string, long>> pss;
  for (size_t k = 0; k < settings.size(); ++k) {
    if (timed) print_times(settings[k], measured[k]);
    pss.push_back(std::move(measured[k].pss));
  }
  return pss;
}

std::map<std::string, long> run(const Setting& s, int warm, bool timed) { return run_beside({s}, warm, timed)[0]; }

// ---- the walk: a folder of a million cached messages scrolled to its bottom ---------------

// The store the walk starts from: `count` headers in the INBOX of one account, its search
// index filled (the program's filler would otherwise index them during the walk), threads off,
// or with `threads` on as a user's list shows them unless the setting is off (the seed shapes
// threads as folders have them). Kept under the build folder.
fs::path walk_store(uint32_t count, bool threads) {
  using namespace tarvion;
  std::string id;
  const fs::path raw = bench::million_cache(count, id, "INBOX");
  const fs::path ready =
      raw.parent_path() / ("window-walk-" + raw.stem().string() + (threads ? "-threads" : "") + ".sqlite");
  if (fs::exists(ready)) return ready;
  const fs::path part = ready.string() + ".part";
  fs::copy_file(raw, part, fs::copy_options::overwrite_existing);
  {
    auto store = open_store(part);
    if (!store) std::fprintf(stderr, "store\n"), std::exit(1);
    const double ms = bench::index_all(*store);
    auto profile = load_profile(*store);
    if (!profile) std::fprintf(stderr, "profile\n"), std::exit(1);
    profile->appearance.threads = threads;
    if (!save_profile(*store, *profile)) std::fprintf(stderr, "profile save\n"), std::exit(1);
    std::printf("the walk's store indexed in %.1f s\n", ms / 1000);
  }
  for (const char* end : {"-wal", "-shm"}) fs::remove(part.string() + end);
  fs::rename(part, ready);
  return ready;
}

long rss_total(const std::map<std::string, Kib>& m) {
  long t = 0;
  for (const auto& [_, k] : m) t += k.rss;
  return t;
}

void print_memory(const char* what, const std::map<std::string, Kib>& m) {
  std::printf("%s: RSS %.0f MiB, PSS %.0f MiB (RSS / PSS / anonymous:", what, rss_total(m) / 1024.0,
              total(pss_of(m)) / 1024.0);
  const char* sep = " ";
  for (const auto& [name, k] : m)
    if (k.rss >= 1024) {
      std::printf("%s%s %.0f / %.0f / %.0f", sep, name.c_str(), k.rss / 1024.0, k.pss / 1024.0, k.anon / 1024.0);
      sep = ", ";
    }
  std::printf(")\n");
}

// Every process's mappings (its smaps) written to `dir`, named `tag`-name-pid, to see which
// of them grew.
void keep_smaps(pid_t pid, const fs::path& dir, const std::string& tag) {
  std::string comm;
  std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> comm;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::ofstream(dir / (tag + "-" + comm + "-" + std::to_string(pid) + ".smaps")) << in.rdbuf();
  for (pid_t c : children(pid)) keep_smaps(c, dir, tag);
}

struct WalkRun {
  std::map<std::string, Kib> top, bottom;
  tarvion::bench::Walked walked;
  std::vector<double> drawn_ms;  // each burst: until the list showed its rows again
  double first_list_ms = -1;
};

// Where things lie in the window, which the X server puts at the screen's origin with no window
// manager: the account's INBOX under its name in the folder column (the start shows all inboxes
// together, a view that holds every row it was given), and the list's rows right of that column,
// left of the reader, below the list's header.
constexpr int kInboxX = 90, kInboxY = 366;
constexpr tarvion::bench::ScreenRect kListRows{262, 120, 380, 690};

// One start of `s` on a fresh copy of `seeded`: its memory once settled at the top of the
// folder, the list walked to its bottom by the wheel, its memory once settled there.
WalkRun walk_once(const Setting& s, const fs::path& seeded, tarvion::bench::XPointer& x, int per_burst) {
  const fs::path data = s.home / "data" / tarvion::kAppIdentifier;
  fs::remove_all(s.home);
  fs::create_directories(data);
  fs::copy_file(seeded, data / tarvion::app::kDatabaseFile);
  WalkRun r;
  std::thread drain;
  Phases phases;
  double page_ms = -1;
  auto t0 = tarvion::bench::Clock::now();
  Started p = start(s);
  r.first_list_ms = until_first_list(p, t0, drain, page_ms, phases);
  x.click(kInboxX, kInboxY);
  x.settled(kListRows, std::chrono::milliseconds(500));
  r.top = settled_memory(p.pid);
  const char* shots = std::getenv("WALK_SHOTS");  // a folder: the screen at the top and the bottom
  const tarvion::bench::ScreenRect window{0, 0, 1280, 820};
  if (shots) x.save(window, (fs::path(shots) / (std::string(s.name) + "-top.ppm")).c_str());
  if (shots) keep_smaps(p.pid, shots, std::string(s.name) + "-top");
  r.walked = x.walk_to_bottom(kListRows, per_burst, std::chrono::minutes(30), r.drawn_ms);
  r.bottom = settled_memory(p.pid);
  // Whether the bottom's memory goes back by itself while the list stands still.
  if (const char* linger = std::getenv("WALK_LINGER"))
    for (int after = 10; after <= std::atoi(linger); after += 10) {
      std::this_thread::sleep_for(std::chrono::seconds(10));
      std::map<std::string, Kib> now;
      tree_memory(p.pid, now);
      print_memory(("  " + std::to_string(after) + " s after the bottom").c_str(), now);
      std::fflush(stdout);
    }
  if (shots) x.save(window, (fs::path(shots) / (std::string(s.name) + "-bottom.ppm")).c_str());
  if (shots) keep_smaps(p.pid, shots, std::string(s.name) + "-bottom");
  stop(p, drain);
  fs::remove_all(s.home);
  return r;
}

// The floor, then each build (this one, and the other one beside it) walked in turn, `rounds`
// times, the build started first changing every round.
int walk_main(uint32_t count, bool threads, const std::string& beside, int rounds, int per_burst,
              const fs::path& root) {
  const fs::path seeded = walk_store(count, threads);
  tarvion::bench::XPointer x(std::getenv("DISPLAY"));
  if (!x.ok()) std::fprintf(stderr, "no X test extension on the display\n"), std::exit(2);
  std::printf("%u cached headers in the INBOX, threads %s, walked by the wheel in bursts of %d notches\n", count,
              threads ? "on" : "off", per_burst);
  std::fflush(stdout);
  std::vector<Setting> builds{{"this build", root / "walk-mine", false, false}};
  if (!beside.empty()) builds.push_back({"the other build", root / "walk-other", false, false, false, false, beside});
  std::map<std::string, Kib> floor_memory;
  {
    Started p = start({"floor", root / "bare-sandboxed", false, true, true, true});
    std::thread drain = drain_rest(p.err);
    floor_memory = settled_memory(p.pid);
    stop(p, drain);
  }
  print_memory("floor, bare web view (sandboxed, started by exec)", floor_memory);
  for (int round = 0; round < rounds; ++round)
    for (size_t k = 0; k < builds.size(); ++k) {
      const Setting& s = builds[round % 2 ? builds.size() - 1 - k : k];
      WalkRun r = walk_once(s, seeded, x, per_burst);
      const char* how = r.walked.stopped ? "to the bottom"
                        : r.walked.stuck ? "until it stuck (no rows shown after three bursts in a row)"
                                         : "until the time ran out";
      std::printf(
          "%s, round %d: first list %.0f ms; walked %s in %.0f s (%d bursts, %ld notches; %d left no rows "
          "shown for 10 s)\n",
          s.name, round + 1, r.first_list_ms, how, r.walked.seconds, r.walked.bursts, r.walked.notches, r.walked.blank);
      auto& d = r.drawn_ms;
      std::sort(d.begin(), d.end());
      if (!d.empty())
        std::printf(
            "  after a burst, until the list stood still with rows shown: median %.0f ms, 90th %.0f, max %.0f\n",
            d[d.size() / 2], d[d.size() * 9 / 10], d.back());
      print_memory("  at the top of the folder", r.top);
      print_memory("  at its bottom", r.bottom);
      std::printf(
          "  RSS at the bottom %.0f MiB (goal 400): %+.0f MiB over the top, %+.0f over the floor; PSS %+.0f "
          "over the top, %+.0f over the floor\n",
          rss_total(r.bottom) / 1024.0, (rss_total(r.bottom) - rss_total(r.top)) / 1024.0,
          (rss_total(r.bottom) - rss_total(floor_memory)) / 1024.0,
          (total(pss_of(r.bottom)) - total(pss_of(r.top))) / 1024.0,
          (total(pss_of(r.bottom)) - total(pss_of(floor_memory))) / 1024.0);
      std::fflush(stdout);
    }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kBareViewArgument) bare_view(false);
  if (argc > 1 && std::string(argv[1]) == kSandboxedBareViewArgument) bare_view(true);
  if (argc > 1 && std::string(argv[1]) == kTextViewArgument) bare_view(true, true);
  int number = 0;      // the warm starts; with --walk, the folder's size
  std::string beside;  // another build's program, started beside this one's
  bool walk = false, threads = false;
  int rounds = 1, per_burst = 100;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--beside" && i + 1 < argc)
      beside = fs::absolute(fs::path(argv[++i]) / "tarvion").string();
    else if (std::string_view(argv[i]) == "--walk")
      walk = true;
    else if (std::string_view(argv[i]) == "--threads")
      threads = true;
    else if (std::string_view(argv[i]) == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::string_view(argv[i]) == "--burst" && i + 1 < argc)
      per_burst = std::max(1, std::atoi(argv[++i]));
    else
      number = std::max(1, std::atoi(argv[i]));
  }
  const int warm = number ? number : 3;
  if (!beside.empty() && !fs::exists(beside)) std::fprintf(stderr, "no program at %s\n", beside.c_str()), std::exit(2);
  const fs::path root = fs::temp_directory_path() / ("window-memory-bench-" + std::to_string(::getpid()));
  fs::create_directories(root);
  if (!walk) fill_cache(root / "full" / "data" / tarvion::kAppIdentifier, 100000);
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
  if (walk) {
    vault_use_backend(std::make_shared<tarvion::MemoryCredentials>());
    const int rc =
        walk_main(number ? static_cast<uint32_t>(number) : 1'000'000, threads, beside, rounds, per_burst, root);
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
    fs::remove_all(root);
    return rc;
  }
  auto floor = run({"floor, bare web view", root / "bare", false, true}, warm, true);
  auto exec_floor = run({"floor, bare web view started by exec", root / "bare-exec", false, true, true}, warm, true);
  auto sandboxed_floor =
      run({"floor, bare web view started by exec, sandboxed", root / "bare-sandboxed", false, true, true, true}, warm,
          true);
  auto text_floor = run(
      {"floor, a page of text rows in the same view, sandboxed", root / "bare-text", false, true, true, true, {}, true},
      warm, true);
  auto start_page = run({"start page", root / "start", false, false}, 0, false);
  // This build and the other one take turns on the same data.
  auto with_other = [&](const Setting& mine, const Setting& other) {
    std::vector<Setting> both{mine};
    if (!beside.empty()) both.push_back(other);
    auto pss = run_beside(both, warm, true);
    pss.resize(2);
    return pss;
  };
  auto demos = with_other({"demonstration mode", root / "demo", true, false},
                          {"demonstration mode, the other build", root / "demo", true, false, false, false, beside});
  auto fulls =
      with_other({"100,000 cached headers", root / "full", false, false},
                 {"100,000 cached headers, the other build", root / "full", false, false, false, false, beside});
  const auto &demo = demos[0], &demo_beside = demos[1], &full = fulls[0], &full_beside = fulls[1];
  std::fflush(stdout);
  print("floor, bare web view on an empty page", floor);
  print("floor, the same view started by exec", exec_floor);
  print("floor, the same view started by exec, sandboxed", sandboxed_floor);
  print("floor, a page of text rows in that view", text_floor);
  print("the program's window, start page", start_page);
  print("demonstration mode", demo);
  print("100,000 cached headers, INBOX shown", full);
  if (!beside.empty()) {
    print("demonstration mode, the other build", demo_beside);
    print("100,000 cached headers, the other build", full_beside);
    std::printf("the other build above the floor: demonstration %+.0f MiB, 100k headers %+.0f MiB\n",
                (total(demo_beside) - total(floor)) / 1024.0, (total(full_beside) - total(floor)) / 1024.0);
  }
  std::printf(
      "above the floor: start page %+.0f MiB, demonstration %+.0f MiB (goal +30), 100k headers %+.0f MiB (goal +45)\n",
      (total(start_page) - total(floor)) / 1024.0, (total(demo) - total(floor)) / 1024.0,
      (total(full) - total(floor)) / 1024.0);
  std::printf("above the exec'd floor: start page %+.0f MiB, demonstration %+.0f MiB, 100k headers %+.0f MiB\n",
              (total(start_page) - total(exec_floor)) / 1024.0, (total(demo) - total(exec_floor)) / 1024.0,
              (total(full) - total(exec_floor)) / 1024.0);
  std::printf(
      "above the sandboxed exec'd floor: start page %+.0f MiB, demonstration %+.0f MiB, 100k headers %+.0f MiB\n",
      (total(start_page) - total(sandboxed_floor)) / 1024.0, (total(demo) - total(sandboxed_floor)) / 1024.0,
      (total(full) - total(sandboxed_floor)) / 1024.0);
  std::printf("above the text floor: demonstration %+.0f MiB, 100k headers %+.0f MiB\n",
              (total(demo) - total(text_floor)) / 1024.0, (total(full) - total(text_floor)) / 1024.0);
  std::printf("ratio to the floor: start page %.2fx, demonstration %.2fx, 100k headers %.2fx\n",
              static_cast<double>(total(start_page)) / static_cast<double>(total(floor)),
              static_cast<double>(total(demo)) / static_cast<double>(total(floor)),
              static_cast<double>(total(full)) / static_cast<double>(total(floor)));
  ::kill(xvfb, SIGTERM);
  ::waitpid(xvfb, nullptr, 0);
  fs::remove_all(root);
  return 0;
}
