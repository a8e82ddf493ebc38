/*
 * Answers the default-mail status as JSON, asked anew at each call; the setting command reads no
 * arguments and fails with NotOnThisSystem.
 */
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "predvoleny_mail.hpp"

namespace tarvion::app {

void register_predvoleny_mail_commands(CommandTable& t) {
  t.add("predvoleny_mail_stav", Run::Async, [](Invocation&) -> Answer { return to_json(default_mail_status()); });
  t.add("predvoleny_mail_nastav", Run::Async,
        [](Invocation&) -> Answer { return std::unexpected(failure_from(ErrorId::NotOnThisSystem)); });
}

}  // namespace tarvion::app
