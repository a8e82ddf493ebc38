/*
 * Sends one message for an account and decides where a sent copy goes. send_message looks the
 * account up, hands the delivery to send_recorded and remembers the recipients unless the outcome
 * is uncertain. file_sent_copy takes its target from sent_copy_folder, whose result has three
 * cases: an error, no copy to make, or a folder name.
 */
#include "mail/send_message.hpp"

#include "analysis/registrable_domain.hpp"

#include "mail/imap_client_folders.hpp"
#include "mail/outbox_send.hpp"
#include "mail/outgoing_json.hpp"
#include "store/store_written_addresses.hpp"

namespace tarvion {

bool files_its_own_sent_copy(std::string_view imap_host) {
  // By the host's registrable domain, not by a word in its name: "gmail.firma.sk" is some
  // firm's server, and Google's older domain is Google's too.
  std::string trimmed(imap_host);
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.pop_back();
  // Trailing dots are gone by now, so "imap.gmail.com." is looked up as "imap.gmail.com" and gives
  // "gmail.com".
  const std::string domain = registrable_domain(trimmed);
  return domain == "gmail.com" || domain == "googlemail.com";
}

Result<std::optional<std::string>> sent_copy_folder(const Account& account,
                                                    const std::optional<std::string>& sent_folder,
                                                    const SentFolderOps& ops) {
  // Comes before the given folder is considered: a folder chosen by the composer does not bring
  // about a copy at such a host.
  if (files_its_own_sent_copy(account.imap_host)) return std::optional<std::string>();
  if (sent_folder) return sent_folder;
  if (!ops.find_sent_folder) return std::optional<std::string>();
  auto found = ops.find_sent_folder(account);
  if (!found) return fail(filled_error(CoreErrorKind::Other, ErrorId::SentFolderFailed, {core_error_display(found.error())}));
  return std::optional<std::string>(std::move(*found));
}

Status file_sent_copy(const Account& account, const std::optional<std::string>& sent_folder, std::string_view bytes,
                      const SentFolderOps& ops) {
  auto target = sent_copy_folder(account, sent_folder, ops);
  if (!target) return fail(target.error());
  // No target or no append function is success, not an error.
  if (!*target || !ops.append_sent) return {};
  const std::string& folder = **target;
  if (auto stored = ops.append_sent(account, folder, bytes); !stored)
    return fail(filled_error(CoreErrorKind::Other, ErrorId::SentCopyFailed, {decode_folder_name(folder), core_error_display(stored.error())}));
  return {};
}

Result<SendOutcome> send_message(const Store& store, std::string_view account_id, const Outgoing& message,
                    const std::optional<std::string>& sent_folder, const SendServices& services) {
  auto account = account_get(store, account_id);
  if (!account) return fail(account.error());
  // The lookup itself succeeded but found no such account, which is a separate case from a store
  // failure.
  if (!*account) return fail(account_missing_error());

  auto sent = send_recorded(store, **account, message, sent_folder, OutboxSendServices{services});
  if (!sent) return fail(sent.error());
  // Returns before the addresses are remembered, since the delivery is not certain.
  if (sent->outcome == OutboxOutcome::MaybeSent) return SendOutcome{std::nullopt, sent->note};

  // The result of remembering is dropped on purpose: the message has gone, and a store error must
  // not make it look unsent.
  auto addresses = outgoing_recipients(message);
  (void)remember_written_addresses(store, addresses, "tarvion");
  return SendOutcome{sent->notice, std::nullopt};
}

}  // namespace tarvion
