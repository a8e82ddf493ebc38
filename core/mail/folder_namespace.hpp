// Which namespace a folder lives in, and where the folders the program makes go. Folders
// the program creates itself (the sent folder, Trash, Junk, the snooze folder, rule
// targets) belong under the personal prefix, written with the server's delimiter: a server
// like Cyrus keeps the user's folders below "INBOX." and refuses a folder beside INBOX.
// Only the user's own folders may carry a role; other users' and shared folders are listed
// but never become the place where mail is filed.
#pragma once

#include <string>
#include <string_view>

#include "tarvion/imap/client.hpp"
#include "tarvion/imap/namespace.hpp"

namespace tarvion {

inline constexpr std::string_view kPersonalSpace = "personal";
inline constexpr std::string_view kOtherUsersSpace = "other";
inline constexpr std::string_view kSharedSpace = "shared";

// The server's namespaces; a server without NAMESPACE (or refusing it) has one personal
// namespace with the empty prefix.
imap::Namespaces session_namespaces(imap::ImapSession& s);

// "personal", "other" or "shared": the namespace with the longest prefix that the raw name
// starts with (or equals without its delimiter); INBOX and ties are personal.
std::string folder_space(const imap::Namespaces& ns, std::string_view name);

// The raw name the program creates for `name`: unchanged when it is INBOX or already a
// personal folder's name, else the personal prefix followed by the name with its "/"
// levels written with the personal delimiter.
std::string personal_folder_name(const imap::Namespaces& ns, std::string_view name);

}  // namespace tarvion
