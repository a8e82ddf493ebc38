// The AI tasks the front end runs: a task on a mail or a draft, and a question turned
// into a search filter, and what the settings show of the assistant. All load the settings anew for every call.
#include <chrono>

#include "ai/ai_search.hpp"
#include "ai/ai_status.hpp"
#include "ai/ai_task.hpp"
#include "ai/style_samples.hpp"
#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/store_command.hpp"
#include "commands/mailbox_instance.hpp"
#include "profile/profile_store.hpp"
#include "store/accounts.hpp"

namespace tarvion::app {

void register_ai_task_commands(CommandTable& t) {
  t.add("ai_run", Run::Async, [](Invocation& inv) -> Answer {
    AiTaskRequest req;
    // Each pair ties an argument's name to the field of req it fills. All four texts are required,
    // and the first one refused ends the command before the store is opened.
    for (auto [key, out] : {std::pair{"task", &req.task}, {"text", &req.text}, {"extra", &req.extra}, {"lang", &req.lang}}) {
      auto v = inv.args.required<std::string>(key);
      if (!v) return std::unexpected(v.error());
      *out = std::move(*v);
    }
    auto styl = inv.args.optional<StylZdroj>("styl");
    if (!styl) return std::unexpected(styl.error());
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    auto profile = load_profile(*store);
    if (!profile) return failed(profile.error());
    // A failed account list is passed over: own_addresses then stays empty and the task still
    // runs, whereas an unreadable store or profile ends the command.
    if (auto accounts = account_list(*store))
      for (const Account& a : *accounts) req.own_addresses.push_back(a.email);
    // Without styl this stays an empty function, and run_ai_task gets no way to collect samples.
    StyleSamples samples;
    if (*styl)
      samples = [&] {
        // The lambda holds store, styl and profile by reference, so it may be called only while
        // this handler runs; handing the collecting over as a function leaves it to run_ai_task
        // whether it happens at all.
        return collect_style_samples(*store, **styl, signature_texts(profile->signatures), real_mailbox_ops().server);
      };
    auto got = run_ai_task(profile->ai, req, samples);
    if (!got) return failed(got.error());
    return Json(*got);
  });
  t.add("ai_hladanie", Run::Async, [](Invocation& inv) -> Answer {
    auto dopyt = inv.args.required<std::string>("dopyt");
    if (!dopyt) return std::unexpected(dopyt.error());
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    auto profile = load_profile(*store);
    if (!profile) return failed(profile.error());
    // The current time goes in as an argument, so the search takes its "now" from here.
    auto got = run_ai_search(profile->ai, *dopyt, std::chrono::system_clock::now());
    if (!got) return failed(got.error());
    return Json(ai_filter_to_value(*got));
  });
  // with_store hands the store in ready to use; the two commands above take it themselves, after
  // their arguments, so that a bad argument is reported before a store failure.
  t.add("ai_status", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    auto profile = load_profile(store);
    if (!profile) return failed(profile.error());
    return Json(ai_status(profile->ai));
  }));
}

}  // namespace tarvion::app
