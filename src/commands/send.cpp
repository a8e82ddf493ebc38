// Sending mail now: the message goes out over SMTP and its copy into the sent folder.
#include "commands/send.hpp"
#include "commands/store_command.hpp"

#include "app.hpp"
#include "commands/commands.hpp"
#include "mail/imap_client_append.hpp"
#include "mail/outgoing_json.hpp"
#include "mail/smtp_client.hpp"

namespace tarvion::app {

json::Value sent_answer(const SendOutcome& sent) {
  // Null stands for a delivery with nothing to report; an object is built only when at least one
  // of the two members is set, and it carries both keys when both are.
  if (!sent.notice && !sent.maybe_sent) return json::Value(nullptr);
  json::Value answer = json::Value::object();
  if (sent.notice) answer["kopia_chyba"] = *sent.notice;
  if (sent.maybe_sent) answer["mozno_odoslana"] = *sent.maybe_sent;
  return answer;
}

// The services come in as a parameter, so the same argument reading and answer can run over other
// delivery functions.
Answer send_message_command(const Store& store, const json::Value& args, const SendServices& services) {
  constexpr std::string_view command = "send_message";
  auto account_id = json::arg<std::string>(args, command, "accountId");
  // The JSON reader's error is of another type than the command's failure, and bad_argument
  // converts it.
  if (!account_id) return std::unexpected(Args::bad_argument(std::move(account_id.error())));
  auto message = json::arg<Outgoing>(args, command, "message");
  if (!message) return std::unexpected(Args::bad_argument(std::move(message.error())));
  // Read as an optional type, so the check below is about a failed read, not about a missing
  // folder.
  auto sent_folder = json::arg<std::optional<std::string>>(args, command, "sentFolder");
  if (!sent_folder) return std::unexpected(Args::bad_argument(std::move(sent_folder.error())));
  auto sent = send_message(store, *account_id, *message, *sent_folder, services);
  if (!sent) return failed(sent.error());
  return sent_answer(*sent);
}

void register_send_commands(CommandTable& t) {
  t.add("send_message", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    SendServices services{account_secret, {find_sent_folder, imap_append_sent, imap_folder_holds}};
    // The whole argument object is passed on, since send_message_command does its own reading.
    return send_message_command(store, inv.args.object(), services);
  }));
}

}  // namespace tarvion::app
