// Sending a composed message at once: deliver it through the account's SMTP server,
// remember its recipients as written-to addresses ("tarvion"), and file the delivered
// bytes in the sent folder. While the message is on its way it is recorded in the outbox
// (see outbox_send.hpp), so that a send cut short leaves a trace. The answer is what the
// server said. Delivered is success, whatever became of the addresses; what of it could
// not be stored is said beside it (a copy that failed waits in the outbox, where the copy
// alone is tried again). A lost answer is "možno odoslaná" and the message waits in the
// outbox for the user. A message that did not go answers the delivery's error and its row
// goes, since the composer still holds the message; a refused one whose row the store will
// not let go keeps the refusal there, so that it never reads as one that may have gone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/accounts.hpp"
#include "base/core_error.hpp"
#include "mail/outgoing.hpp"
#include "mail/smtp_client.hpp"
#include "store/store.hpp"

namespace tarvion {

// The IMAP side of the sent copy, provided by the IMAP operations: the account's sent
// folder (found, or created), an APPEND of the bytes with \Seen over a connection of its
// own, and a look for a copy by Message-ID. Any may be empty while no implementation is
// wired in: without append_sent no copy is made, without find_sent_folder only a folder
// given by the composer gets one, and without holds no folder is looked into.
struct SentFolderOps {
  std::function<Result<std::string>(const Account&)> find_sent_folder;
  std::function<Status(const Account&, std::string_view folder, std::string_view bytes)> append_sent;
  // Whether the folder already holds the message with this Message-ID.
  std::function<Result<bool>(const Account&, std::string_view folder, std::string_view message_id)> holds;
};

struct SendServices {
  SmtpSecretSource secret;  // the password or the Google token of the account
  SentFolderOps sent;
};

// No copy where the provider files its own (files_its_own_sent_copy); the given
// folder (the empty name included), else the one find_sent_folder names. Fails with the
// error of finding (or creating) the folder or of the APPEND, the folder named
// ("kópia v priečinku „{}“: {}").
Status file_sent_copy(const Account& account, const std::optional<std::string>& sent_folder, std::string_view bytes,
                      const SentFolderOps& ops);

// Google's IMAP hosts (gmail.com, googlemail.com by registrable domain) file a sent
// message in Sent themselves: no copy is appended there.
bool files_its_own_sent_copy(std::string_view imap_host);

// The folder that receives the copy: the given one, else the one find_sent_folder names;
// nothing when no copy is made (files_its_own_sent_copy, or no finder wired in).
Result<std::optional<std::string>> sent_copy_folder(const Account& account,
                                                    const std::optional<std::string>& sent_folder,
                                                    const SentFolderOps& ops);

struct SendOutcome {
  std::optional<std::string> notice;      // what of the delivered message could not be stored
  std::optional<std::string> maybe_sent;  // why nobody knows whether it went: it waits in the outbox
};

// Other "účet už v Tarvione nie je" for an unknown account; the delivery's error unchanged.
Result<SendOutcome> send_message(const Store& store, std::string_view account_id, const Outgoing& message,
                                 const std::optional<std::string>& sent_folder, const SendServices& services);

}  // namespace tarvion
