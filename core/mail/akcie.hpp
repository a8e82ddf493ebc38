// Acting on messages on the server: the seen and flagged marks and the move of one
// message, one action over many messages of several accounts and folders, and emptying a
// folder. The server step always comes first; the header cache follows only after it
// succeeded, and nothing is undone when a later step fails. What the server did is what is
// answered: a cache that cannot be written then (a full disk) is mended by the folder's
// next sync, not reported as the action's failure.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "mail/mail_server.hpp"
#include "store/store.hpp"

namespace tarvion {

// One message as the front end names it.
struct MessageRef {
  std::string account_id;
  std::string folder;
  uint32_t uid = 0;
};

// The server's mark first, then the cached row (a missing row is no error).
Status set_seen(const Store& store, MailServer& server, std::string_view account_id, std::string_view folder,
                uint32_t uid, bool seen);
// Server only: the cache learns it at the folder's next synchronisation.
Status set_flagged(const Store& store, MailServer& server, std::string_view account_id, std::string_view folder,
                   uint32_t uid, bool flagged);
// The server's move, then the cached row (and body) goes from the folder; a failed move
// leaves it. A UID the folder does not hold is the server side's error.
Status move_message(const Store& store, MailServer& server, std::string_view account_id, std::string_view folder,
                    uint32_t uid, std::string_view target);

// The refs of one account and folder, UIDs in the order given (repeats kept).
struct RefGroup {
  std::string account_id;
  std::string folder;
  std::vector<uint32_t> uids;
};
// Groups in ascending order of account id, then folder, both byte by byte.
std::vector<RefGroup> group_refs(std::span<const MessageRef> refs);

// "seen", "unseen", "flag", "unflag", "delete", "junk", "trash", "archive" or "inbox" over
// every ref, group after group; `targets` maps "{account id}:{Junk|Trash|Archive}" to the
// folder to move to. Answers the number of refs handled; the first failure ends it.
Result<uint32_t> bulk(const Store& store, MailServer& server, std::span<const MessageRef> refs,
                      std::string_view action, const std::map<std::string, std::string>& targets);

// The whole folder for good (`permanent`) or into `trash` ("Trash", made when missing,
// when none); then its cached headers and bodies go. Answers its message count at
// selection. Emptying a folder into itself is refused before anything is sent.
Result<uint32_t> empty_folder(const Store& store, MailServer& server, std::string_view account_id,
                              std::string_view folder, bool permanent, const std::optional<std::string>& trash);

}  // namespace tarvion
