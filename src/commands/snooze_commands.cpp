// The snooze commands: snooze (a message leaves its folder until a time) and snooze_wake
// (it comes back at once); the work is mail/odlozenie's.
#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "commands/mailbox_instance.hpp"
#include "mail/snooze.hpp"

namespace tarvion::app {

void register_snooze_commands(CommandTable& t) {
  t.add("snooze", Run::Async, [](Invocation& inv) -> Answer {
    auto at = folder_args(inv);
    if (!at) return std::unexpected(at.error());
    auto& [store, id, folder] = *at;
    auto uid = inv.args.required<uint32_t>("uid");
    if (!uid) return std::unexpected(uid.error());
    auto until = inv.args.required<std::string>("until");
    if (!until) return std::unexpected(until.error());
    return value_answer(snooze_message(store, real_mailbox_ops().server, id, folder, *uid, *until));
  });
  t.add("snooze_wake", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto account = inv.args.required<std::string>("account");
    if (!account) return std::unexpected(account.error());
    auto message_id = inv.args.required<std::string>("messageId");
    if (!message_id) return std::unexpected(message_id.error());
    return value_answer(wake_snoozed(store, real_mailbox_ops().server, *account, *message_id));
  }));
}

}  // namespace tarvion::app
