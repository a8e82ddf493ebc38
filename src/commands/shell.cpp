// Commands of the application shell: version, update policy, demonstration switch,
// waiting mail links, the cache-bypassing reload, the start probe and how the start went.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "app.hpp"
#include "commands/commands.hpp"
#include "main_thread.hpp"
#include "shell/updater.hpp"
#include "shell/web_window.hpp"
#include "base/utf8.hpp"

namespace tarvion::app {

namespace {

// Replaces the page by its own path with a fresh query, so that every front-end file
// is fetched anew; the old query and fragment go, and no history entry is left.
constexpr const char* kReloadScript =
    "setTimeout(() => location.replace(location.pathname + '?v=' + Date.now()), 50)";

Answer ukazka_spustenie() {
  const char* demo = std::getenv("TARVION_UKAZKA");
  const char* scene = std::getenv("TARVION_SCENA");
  std::string s = scene && utf8_valid(scene) ? scene : "";
  return Json::array({demo && std::string_view(demo) == "1", s});
}

// A phase's name as the page gave it, when it is a plain word of at most 24 letters and dashes.
bool plain_phase_name(const std::string& name) {
  return !name.empty() && name.size() <= 24 &&
         std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

// The page's phases on its way to the list (fazy: name → ms from its navigation start), in
// the order they happened, as one line.
void tell_phases(const Args& args) {
  const Json* given = args.raw("fazy");
  if (!given || !given->is_object()) return;
  std::vector<std::pair<int64_t, std::string>> phases;
  for (const auto& [name, ms] : given->items())
    if (ms.is_number_integer() && plain_phase_name(name)) phases.emplace_back(ms.get<int64_t>(), name);
  if (phases.empty()) return;
  std::sort(phases.begin(), phases.end());
  std::string line = "tarvion: fázy stránky:";
  for (size_t i = 0; i < phases.size(); ++i)
    line += (i ? ", " : " ") + phases[i].second + " " + std::to_string(phases[i].first);
  std::fprintf(stderr, "%s\n", line.c_str());
}

// The page calls this once, after it has painted its first message list, with the time from
// its navigation start (odZaciatku, ms) and the phases on its way there. With
// TARVION_START_PROBE set, the first call writes them to standard error, so that a benchmark
// that started the program can time its start and the page's share of it; otherwise it does
// nothing.
Answer zoznam_vykresleny(const Args& args) {
  static std::atomic<bool> told{false};
  const char* probe = std::getenv("TARVION_START_PROBE");
  if (probe && *probe && !told.exchange(true)) {
    auto page_ms = args.optional<int64_t>("odZaciatku");
    if (page_ms && *page_ms)
      std::fprintf(stderr, "tarvion: prvý zoznam vykreslený, stránka %lld ms\n", static_cast<long long>(**page_ms));
    else
      std::fputs("tarvion: prvý zoznam vykreslený\n", stderr);
    tell_phases(args);
    std::fflush(stderr);
  }
  return Json(nullptr);
}

// How the start went: {"chyba": null or the start failure, "upozornenie": null or a kind
// that let the program start (a full disk)}.
Answer stav_spustenia(const App& app) {
  Json warning = nullptr;
  if (app.start_warning != ErrorId::None) {
    const ErrorKindRow& r = error_kind_row(app.start_warning);
    warning = Json{{"kind", r.wire}, {"co", r.text}, {"krok", r.step}};
  }
  return Json{{"chyba", app.start_failure ? start_failure_json(*app.start_failure) : Json(nullptr)},
              {"upozornenie", warning}};
}

Answer reload_fresh(Invocation& inv) {
  auto window = inv.window;
  if (!window) return std::unexpected(failure_from(ErrorId::CommandNotAllowed, "current webview is not a WebviewWindow"));
  std::promise<Answer> done;
  auto result = done.get_future();
  post_to_main([window, &done] {
    auto st = window->evaluate_script(kReloadScript);
    done.set_value(st ? Answer(Json(nullptr)) : Answer(failed(st.error())));
  });
  return result.get();
}

}  // namespace

void register_shell_commands(CommandTable& t) {
  t.add("app_version", Run::Sync, [](Invocation& inv) -> Answer { return inv.app.config.version; });
  t.add("aktualizacie_z_aplikacie", Run::Sync, [](Invocation&) -> Answer {
    return shell::self_update_possible(shell::own_program());
  });
  t.add("ukazka_spustenie", Run::Sync, [](Invocation&) { return ukazka_spustenie(); });
  t.add("mailto_cakajuce", Run::Sync, [](Invocation& inv) -> Answer { return inv.app.mailto.take_all(); });
  t.add("reload_fresh", Run::Async, reload_fresh);
  t.add("zoznam_vykresleny", Run::Sync, [](Invocation& inv) { return zoznam_vykresleny(inv.args); });
  t.add("stav_spustenia", Run::Sync, [](Invocation& inv) { return stav_spustenia(inv.app); });
}

}  // namespace tarvion::app
