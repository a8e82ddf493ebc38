// Memory that goes back: the resident size of the program's process around large work, as
// the allocator in force leaves it. A Dovecot INBOX of MESSAGES recent messages (inbox_seed)
// is synced whole, every header into a new store and every row in the answer, through the
// command dispatch; then the process idles, syncs again (everything cached), and four
// clients keep calls in flight for SOAK seconds: the list (a re-sync of the newest 100),
// opening a message, flagging it and clearing the flag, moving one to the archive and back,
// and a local search. Printed: the resident size at the start (the floor the goal is
// measured against: within 1.5x of it after the large sync), the peak of each step, the size
// after it and after 5 s idle, and a sample every SOAK/6 seconds, each also as a multiple of
// the start. For the second sync, what writing its answer text adds (the peak of the second
// sync is then not its own).
//
// The allocator is the one the process runs with; compare them in one go with
//   cmake --build build --target memory_bench
//   taskset -c 8-11 build/bench/memory_bench [MESSAGES [SOAK]]
//   MALLOC_ARENA_MAX=2 taskset -c 8-11 build/bench/memory_bench ...
//   LD_PRELOAD=libjemalloc.so.2 taskset -c 8-11 build/bench/memory_bench ...
//   LD_PRELOAD=libmimalloc.so.2 taskset -c 8-11 build/bench/memory_bench ...
// Needs what the Dovecot peer needs (root, dovecot-imapd).
#include <glib.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app.hpp"
#include "bench_util.hpp"
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "inbox_seed.hpp"
#include "shell/config.hpp"
#include "store/accounts.hpp"
#include "store/store.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace {

using namespace tarvion;
using namespace tarvion::bench;
namespace fs = std::filesystem;

// What writing the answer text cost above what was resident before it, and the text's
// size, in MiB.
struct AnswerCost {
  double text_mib = 0, added_mib = 0;
};

// One call through the dispatch, waited for on the main loop; exits on an error.
void call(app::App& app, const std::string& name, app::Json args, AnswerCost* cost = nullptr) {
  std::optional<std::string> text, error;
  app::dispatch(app, app::Call{name, std::move(args), nullptr, [&](const app::Answer& a) {
                                 if (!a) error = a.error().text;
                                 if (cost && a) {
                                   malloc_trim(0);
                                   const double base = resident_mib();
                                   reset_peak();
                                   text = app::answer_text(a);
                                   cost->added_mib = peak_mib() - base;
                                   cost->text_mib = static_cast<double>(text->size()) / (1 << 20);
                                   return;
                                 }
                                 text = app::answer_text(a);
                               }});
  while (!text) g_main_context_iteration(nullptr, TRUE);
  if (error) std::fprintf(stderr, "%s: %s\n", name.c_str(), error->c_str()), std::exit(1);
}

// Messages moved to the archive and back: a move out takes the next of the older INBOX
// messages no other step touches; a move back takes the oldest of the archive's, whose UIDs
// the server gives in the order they arrived (it starts empty).
struct Moves {
  int out = 0, arrived = 0, back = 0;
};

// The calls of one client in turn.
app::Json client_step(int step, const std::string& account_id, int count, uint32_t uid, Moves& moves,
                      std::string* name) {
  app::Json at = {{"accountId", account_id}, {"folder", "INBOX"}};
  switch (step % 6) {
    case 0:
      *name = "sync_folder";
      at["limit"] = 100;
      return at;
    case 1:
      *name = "get_message";
      at["uid"] = uid;
      return at;
    case 2:
    case 3:
      *name = "set_flagged";
      at["uid"] = uid;
      at["flagged"] = step % 6 == 2;
      return at;
    case 4:
      *name = "move_message";
      if (moves.back < moves.arrived) {
        at["folder"] = "Archive";
        at["uid"] = ++moves.back;
        at["target"] = "INBOX";
      } else {
        at["uid"] = count - 200 - moves.out++;
        at["target"] = "Archive";
      }
      return at;
    default:
      *name = "hladaj_filtrom";
      return app::Json{{"filter", app::Json{{"slova", app::Json::array({"faktúra"})}}}};
  }
}

struct Clients {
  int in_flight = 0;
  int done = 0;
  int failed = 0;
};

// Four clients, each starting its next call when the last one answered, until `until`.
void soak(app::App& app, const std::string& account_id, int count, std::chrono::seconds length, double start) {
  const auto until = Clock::now() + length;
  auto next_sample = Clock::now();
  const auto every = length / 6;
  Clients c;
  Moves moves;
  std::function<void(int, int)> issue = [&](int client, int step) {
    if (Clock::now() >= until) return;
    std::string name;
    const uint32_t uid = static_cast<uint32_t>(count - (step * 7 + client * 13) % 100);
    app::Json args = client_step(step, account_id, count, uid, moves, &name);
    const bool moved_out = name == "move_message" && args["target"] == "Archive";
    const std::string what = name + " " + args.dump();
    ++c.in_flight;
    app::dispatch(app,
                  app::Call{name, std::move(args), nullptr, [&, client, step, moved_out, what](const app::Answer& a) {
                              if (a && moved_out) ++moves.arrived;
                              if (!a && ++c.failed == 1)
                                std::printf("    first failed call: %s: %s\n", what.c_str(), a.error().text.c_str());
                              (void)app::answer_text(a);
                              --c.in_flight;
                              ++c.done;
                              issue(client, step + 1);
                            }});
  };
  for (int k = 0; k < 4; ++k) issue(k, k);
  while (c.in_flight > 0) {
    g_main_context_iteration(nullptr, TRUE);
    if (Clock::now() >= next_sample) {
      const double now = resident_mib();
      std::printf("    soak %5.0f s: %7.1f MiB (%.2fx), %d calls\n",
                  std::chrono::duration<double>(length - (until - Clock::now())).count(), now, now / start, c.done);
      std::fflush(stdout);
      next_sample += every;
    }
  }
  const double end = resident_mib();
  std::printf("    soak end: %7.1f MiB (%.2fx), %d calls (%d failed), %d moved out, %d back\n", end, end / start,
              c.done, c.failed, moves.out, moves.back);
}

void step_line(const char* name, double start, double peak, double after) {
  std::printf("  %-44s peak %7.1f MiB, after %7.1f MiB (%.2fx the start)\n", name, peak, after, after / start);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100'000;
  const int soak_seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  const char* preload = std::getenv("LD_PRELOAD");
  const char* arenas = std::getenv("MALLOC_ARENA_MAX");
  std::printf("allocator: %s%s%s\n", preload ? preload : "glibc", arenas ? ", MALLOC_ARENA_MAX=" : "",
              arenas ? arenas : "");
  fs::path dir = fs::temp_directory_path() / ("tarvion-memory-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  seed_inbox(dir / "seed", count);
  std::optional<DovecotPeer> peer;
  peer.emplace(dir, dir / "seed");
  if (!peer->ok()) return 1;
  vault_use_backend(std::make_shared<MemoryCredentials>());
  auto store = open_store(dir / "tarvion.sqlite");
  if (!store) return std::fprintf(stderr, "store\n"), 1;
  auto account = account_insert(*store, peer_account(peer->env));
  if (!account) return std::fprintf(stderr, "account\n"), 1;
  auto* app = new app::App(shell::build_app_config());
  app->manage(app::AppState{*store});
  app::register_all_commands(app->commands);
  const app::Json whole = {{"accountId", account->id}, {"folder", "INBOX"}, {"limit", count}};

  const double start = resident_mib();
  std::printf("%d messages; resident at the start %.1f MiB (the floor of the goal: 1.5x = %.1f MiB)\n", count,
              start, start * 1.5);
  for (int round = 1; round <= 2; ++round) {
    reset_peak();
    AnswerCost cost;
    call(*app, "sync_folder", whole, round == 2 ? &cost : nullptr);
    const double peak = peak_mib(), after = resident_mib();
    if (round == 2)
      std::printf("  answer text %.1f MiB: writing it added %.1f MiB at its peak (%.1fx the text)\n", cost.text_mib,
                  cost.added_mib, cost.added_mib / cost.text_mib);
    step_line(round == 1 ? "sync of every header, answer of every row" : "the same again, everything cached", start,
              peak, after);
    // What idle time gives back: the main loop turns all along, as the program's would (work
    // posted back to it after the answer, such as the end of letting go of it, runs in time).
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < until;)
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double idle = resident_mib();
    std::printf("  %-44s %7.1f MiB (%.2fx the start)\n", "  5 s later", idle, idle / start);
  }
  std::printf("  four clients for %d s (list, open, flag, unflag, move, search):\n", soak_seconds);
  soak(*app, account->id, count, std::chrono::seconds(soak_seconds), start);
  peer.reset();
  fs::remove_all(dir);
  return 0;
}
