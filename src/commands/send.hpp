// The "send_message" command: its arguments as the front end sends them, then the
// delivery of mail/send_message.
#pragma once

#include <expected>
#include <string>

#include "base/json_read.hpp"
#include "dispatch.hpp"
#include "mail/send_message.hpp"
#include "store/store.hpp"

namespace tarvion::app {

// accountId, message and sentFolder read in this order (the first failing one is the
// answer, nothing sent), then send_message; answers null or the error's kind and display text.
// null when all went well; otherwise the message went out and only its copy failed:
// {"kopia_chyba": the sentence}, or nobody knows whether it went and it waits in the
// outbox as "možno odoslaná": {"mozno_odoslana": why}.
json::Value sent_answer(const SendOutcome& sent);

Answer send_message_command(const Store& store, const json::Value& args, const SendServices& services);

}  // namespace tarvion::app
