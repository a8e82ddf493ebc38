// The commands answered by the dispatch itself.
#include <string>

#include "ai/runtime_updates.hpp"
#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/cursor_args.hpp"
#include "commands/store_command.hpp"
#include "dispatch.hpp"
#include "store/store_messages.hpp"

namespace tarvion::app {

void register_dispatch_commands(CommandTable& t) {
  // No haptic feedback on this platform: only the argument is checked. The front end
  // knows two kinds, 0 (a light tick) and 1 (a firm one); any other is said to be unknown.
  t.add("haptika", Run::Sync, [](Invocation& inv) -> Answer {
    auto druh = inv.args.required<int32_t>("druh");
    if (!druh) return std::unexpected(druh.error());
    if (*druh != 0 && *druh != 1)
      return std::unexpected(Args::bad_argument("argument „druh“ príkazu „haptika“ má byť jedna z hodnôt 0, 1, nie „" +
                                                std::to_string(*druh) + "“"));
    return Json(nullptr);
  });
  // The newest INBOX messages of every account (or the page on either side of a row of the
  // list, or its oldest page), or the newest flagged ones anywhere.
  t.add("cached_all", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
          auto limit = inv.args.optional<uint32_t>("limit");
          if (!limit) return std::unexpected(limit.error());
          auto flagged = inv.args.required<bool>("flaggedOnly");
          if (!flagged) return std::unexpected(flagged.error());
          auto page = inbox_page_args(inv.args);
          if (!page) return std::unexpected(page.error());
          if (*flagged && (page->from || page->towards == Towards::newer)) {
            const std::string side = page->towards == Towards::older ? "after" : "before";
            return std::unexpected(
                Args::bad_argument("hviezdičkové správy („flaggedOnly“) " + inv.args.owner() + " sa nestránkujú, no " +
                                   (page->from ? "prišli „" + side + "Date“, „" + side + "Account“ a „" + side + "Uid“"
                                               : std::string("prišlo „oldest“"))));
          }
          const uint32_t rows_wanted = limit->value_or(200);
          auto rows =
              *flagged ? inbox_or_flagged_messages(store, rows_wanted, true) : inbox_page(store, rows_wanted, *page);
          if (!rows) return failed(rows.error());
          return serialize_message_list(*rows);
        }));
  t.add("ai_apple_info", Run::Sync, [](Invocation&) -> Answer { return apple_platform_info(); });
}

}  // namespace tarvion::app
