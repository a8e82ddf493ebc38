#include "mail/send_message.hpp"

#include "mail/imap_client_folders.hpp"
#include "mail/outgoing_json.hpp"
#include "store/store_written_addresses.hpp"

namespace tarvion {

Status file_sent_copy(const Account& account, const std::optional<std::string>& sent_folder, std::string_view bytes,
                      const SentFolderOps& ops) {
  if (account.imap_host.find("gmail") != std::string::npos) return {};
  std::string folder;
  if (sent_folder) {
    folder = *sent_folder;
  } else {
    if (!ops.find_sent_folder) return {};
    auto found = ops.find_sent_folder(account);
    if (!found) return fail(other_error("priečinok odoslanej pošty: " + core_error_display(found.error())));
    folder = std::move(*found);
  }
  if (!ops.append_sent) return {};
  if (auto stored = ops.append_sent(account, folder, bytes); !stored)
    return fail(other_error("kópia v priečinku „" + decode_folder_name(folder) + "“: " + core_error_display(stored.error())));
  return {};
}

std::optional<std::string> sent_copy_problem(const Account& account, const std::optional<std::string>& sent_folder,
                                             std::string_view bytes, const SentFolderOps& ops) {
  if (auto copy = file_sent_copy(account, sent_folder, bytes, ops); !copy)
    return "Správa bola odoslaná, ale jej kópia sa neuložila — " + core_error_display(copy.error());
  return std::nullopt;
}

Result<SendOutcome> send_message(const Store& store, std::string_view account_id, const Outgoing& message,
                    const std::optional<std::string>& sent_folder, const SendServices& services) {
  auto account = account_get(store, account_id);
  if (!account) return fail(account.error());
  if (!*account) return fail(account_missing_error());

  auto bytes = smtp_send_message(**account, message, services.secret);
  if (!bytes) return fail(bytes.error());

  auto addresses = outgoing_recipients(message);
  (void)remember_written_addresses(store, addresses, "tarvion");
  return SendOutcome{sent_copy_problem(**account, sent_folder, *bytes, services.sent)};
}

}  // namespace tarvion
