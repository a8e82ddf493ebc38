/*
 * Sends a message through an account's SMTP server, then remembers its recipients and files a copy
 * in the sent folder. Failures up to and including the sending are returned; once the message has
 * gone, the two later steps are best effort and can't turn the result into an error. The command
 * form decodes JSON arguments, stops at the first bad one, and calls the same function.
 */
#include "tarvion/send_message.hpp"

#include "tarvion/outgoing_json.hpp"
#include "tarvion/store_written_addresses.hpp"

namespace tarvion {

void file_sent_copy(const Account& account, const std::optional<std::string>& sent_folder, std::string_view bytes,
                    const SentFolderOps& ops) {
  // Gmail files mail sent through its SMTP server by itself, so appending would leave a second
  // copy. The match is a case-sensitive substring, as in "imap.gmail.com".
  if (account.imap_host.find("gmail") != std::string::npos) return;
  std::string folder;
  // A folder given by the caller is used as it stands; the lookup runs only without one.
  if (sent_folder) {
    folder = *sent_folder;
  } else {
    if (!ops.find_sent_folder) return;
    auto found = ops.find_sent_folder(account);
    if (!found) return;
    folder = std::move(*found);
  }
  if (ops.append_sent) (void)ops.append_sent(account, folder, bytes);
}

Status send_message(const Store& store, std::string_view account_id, const Outgoing& message,
                    const std::optional<std::string>& sent_folder, const SendServices& services) {
  auto account = account_get(store, account_id);
  if (!account) return fail(account.error());
  if (!*account) return fail(account_missing_error());

  auto bytes = smtp_send_message(**account, message, services.secret);
  if (!bytes) return fail(bytes.error());

  auto addresses = outgoing_recipients(message);
  (void)remember_written_addresses(store, addresses, "tarvion");
  file_sent_copy(**account, sent_folder, *bytes, services.sent);
  return {};
}

std::expected<json::Value, std::string> send_message_command(const Store& store, const json::Value& args,
                                                             const SendServices& services) {
  constexpr std::string_view command = "send_message";
  auto account_id = json::arg<std::string>(args, command, "accountId");
  if (!account_id) return std::unexpected(account_id.error());
  auto message = json::arg<Outgoing>(args, command, "message");
  if (!message) return std::unexpected(message.error());
  auto sent_folder = json::arg<std::optional<std::string>>(args, command, "sentFolder");
  if (!sent_folder) return std::unexpected(sent_folder.error());
  if (auto sent = send_message(store, *account_id, *message, *sent_folder, services); !sent)
    return std::unexpected(core_error_display(sent.error()));
  return json::Value(nullptr);
}

}  // namespace tarvion
