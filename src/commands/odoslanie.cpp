// Sending mail now: the message goes out over SMTP and its copy into the sent folder.
#include "app.hpp"
#include "commands/commands.hpp"
#include "tarvion/send_message.hpp"
#include "tarvion/smtp_client.hpp"

namespace tarvion::app {

void register_send_commands(CommandTable& t) {
  t.add("send_message", Run::Async, [](Invocation& inv) -> Answer {
    auto store = inv.app.store();
    if (!store) return std::unexpected(store.error());
    SendServices services{account_secret, {}};
    return send_message_command(*store, inv.args.object(), services);
  });
}

}  // namespace tarvion::app
