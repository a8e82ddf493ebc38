// An account's folders: the list with roles, counts and display names in the one folder
// order used wherever folders are shown or searched, and folder creation.
//
// Names travel raw: every command and every stored row uses the name exactly as the
// server lists it (modified UTF-7 for non-ASCII names); the display name is for showing
// and for recognising roles only. A name that holds non-ASCII text cannot be a raw name,
// so it is one the user typed (or a rule names) and is encoded before it reaches the
// server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/accounts.hpp"
#include "base/core_error.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion {

struct FolderInfo {
  std::string name;       // raw, as listed
  std::string display;    // name decoded from modified UTF-7
  std::string delimiter;  // "/" when the server gave NIL
  std::string role;       // "INBOX", "Drafts", "Sent", "Archive", "All", "Trash", "Junk", "Snoozed" or empty
  uint32_t unread = 0;
  uint32_t total = 0;
  // The namespace: "personal", or "other" (other users') and "shared", which never get a role.
  std::string space = "personal";
  bool operator==(const FolderInfo&) const = default;
};

// Modified UTF-7 of IMAP mailbox names, through ICU's "IMAP-mailbox-name" converter.
// Decoding never fails: text outside the shifted runs stays as it is (a server may list
// UTF-8 names), stray characters inside a run are skipped, lone surrogates become U+FFFD,
// a run that is still not modified UTF-7 (printable ASCII shifted, bits left over) stays
// as sent, and an "&" without a closing "-" leaves the rest of the name as it is.
std::string decode_folder_name(std::string_view raw);
std::string encode_folder_name(std::string_view utf8);
// The name a command sends: unchanged when it is ASCII, else encoded.
std::string folder_name_for_server(std::string_view name);

// The role a folder's name suggests ("Sent", "Drafts", "Trash", "Junk", "Archive",
// "Snoozed"), or empty: English and Slovak names, by the last level of the display name.
std::string folder_name_class(std::string_view display);
// The role from the LIST entry alone: INBOX by name, else the first special-use attribute.
std::string folder_role_from_entry(const imap::ListEntry& entry);
// Gives each role still missing to the first roleless personal folder whose name suggests it.
void fill_roles_by_name(std::vector<FolderInfo>& rows);

// INBOX 0, Drafts 1, Sent 2, Archive 3, Snoozed 4, Trash and Junk 5, everything else 6.
uint8_t folder_rank(std::string_view role);
// Lower rank first; equal ranks by the lower-cased raw name.
bool folder_order(const FolderInfo& a, const FolderInfo& b);
void sort_folder_rows(std::vector<FolderInfo>& rows);
// By rank alone, keeping the given order within a rank.
void sort_folders_by_rank(std::vector<FolderInfo>& rows);

// Whether a listing asks each folder's counts (one STATUS round trip per folder) or
// leaves them 0 for a caller that looks for names and roles alone.
enum class FolderCounts { Asked, Left };

// LIST "" "*" and one STATUS per selectable folder on an open session, in folder order;
// the namespaces are asked first.
Result<std::vector<FolderInfo>> session_list_folders(imap::ImapSession& session,
                                                     FolderCounts counts = FolderCounts::Asked);
Result<std::vector<FolderInfo>> imap_list_folders(const Account& account);

// Makes sure the folder exists and is subscribed; answers the raw name it has on the server:
// the name as given when it is one of the user's own folders, else the name below the
// personal prefix (see personal_folder_name).
Result<std::string> session_create_folder(imap::ImapSession& session, std::string_view name);
Result<std::string> imap_create_folder(const Account& account, std::string_view name);

// What a refused SELECT of `folder` was: FolderGone when the server says so by its response
// code or no longer lists the folder (another client deleted or renamed it; servers word
// that refusal in their own way, or not at all), else the refusal as imap_error_to_core
// tells it.
CoreError session_select_failure(imap::ImapSession& session, std::string_view folder, const imap::ImapLibError& e);

}  // namespace tarvion
