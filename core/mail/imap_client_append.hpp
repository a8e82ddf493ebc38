// The copy of a sent message: finding (or creating) the sent folder and appending to it.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/accounts.hpp"
#include "base/core_error.hpp"
#include "tarvion/imap/client.hpp"
#include "mail/imap_client_folders.hpp"

namespace tarvion {

// APPEND of the message with the flag \Seen on an open session. The folder name must have
// passed the check of imap_append_sent.
Status session_append_seen(imap::ImapSession& s, std::string_view folder, std::string_view message);
// Refuses a folder name holding a control character, a double quote or a backslash before
// connecting (Other "neplatný názov priečinka: {}"), then appends the message.
Status imap_append_sent(const Account& account, std::string_view folder, std::string_view message);

// Whether the folder holds a message with this Message-ID (a copy made before, by us or
// by the provider); a search that could not be made is an error, never a no.
Result<bool> imap_folder_holds(const Account& account, std::string_view folder, std::string_view message_id);

struct SentFolderChoice {
  std::string name;
  bool create = false;  // the name still has to be created
};
// The first folder with the role Sent; otherwise the name to create: "INBOX{delimiter}Sent"
// when every personal folder but INBOX lives below INBOX, else "Sent" (which creation puts
// below the personal prefix).
SentFolderChoice choose_sent_folder(const std::vector<FolderInfo>& folders);
Result<std::string> find_sent_folder(const Account& account);

}  // namespace tarvion
