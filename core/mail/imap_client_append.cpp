/*
 * Picks the folder for the copy of a sent message and writes the copy there by IMAP APPEND. The
 * choice works on a finished folder listing alone, so it needs no connection; listing, creating,
 * searching and appending each log in anew. The append is a two-step exchange: the command line
 * announces the byte count, and the message follows once the server has answered with "+".
 */
#include "mail/imap_client_append.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "mail/folder_namespace.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_client_messages.hpp"
#include "base/utf8.hpp"

namespace tarvion {

Status session_append_seen(imap::ImapSession& s, std::string_view folder, std::string_view message) {
  std::string line = s.next_tag() + " APPEND \"" + std::string(folder) + "\" (\\Seen) {" +
                     std::to_string(message.size()) + "}";
  if (auto w = imap::imap_write_line(s, line); !w) return fail(imap_error_to_core(w.error()));
  std::string answer;
  if (auto r = imap::imap_read_line(s, answer); !r) return fail(imap_error_to_core(r.error()));
  // What the server answered instead of asking for the message, without its tag, is quoted.
  if (!answer.starts_with("+")) {
    std::string_view said = answer;
    // Without a space, find gives npos, npos + 1 wraps to 0 and the whole answer is quoted; "A3 NO
    // Full" gives "NO Full".
    said = said.substr(std::min(said.size(), said.find(' ') + 1));
    return fail(imap_error_to_core(imap::ImapLibError{imap::ImapErrorKind::Append, std::string(said)}));
  }
  std::string literal(message);
  // This CRLF ends the command line and is not part of the announced count.
  literal += "\r\n";
  if (auto w = s.write(literal, "{" + std::to_string(message.size()) + " bytes}"); !w)
    return fail(imap_error_to_core(w.error()));
  std::string reply;
  if (auto r = imap::imap_read_response(s, reply); !r) return fail(imap_error_to_core(r.error()));
  return {};
}

Status imap_append_sent(const Account& account, std::string_view folder_name, std::string_view message) {
  std::string folder = folder_name_for_server(folder_name);
  // The check runs on the encoded name, the form that goes between the quotes; utf8_next moves i
  // on.
  for (std::size_t i = 0; i < folder.size();) {
    char32_t c = utf8_next(folder, i);
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == '"' || c == '\\')
      return fail(filled_error(CoreErrorKind::Other, ErrorId::BadFolderName, {debug_quote(folder_name)}));
  }
  auto s = imap_connect(account);
  if (!s) return fail(s.error());
  if (auto a = session_append_seen(*s, folder, message); !a) return a;
  imap_end_session(*s);
  return {};
}

Result<bool> imap_folder_holds(const Account& account, std::string_view folder, std::string_view message_id) {
  auto s = imap_open_folder(account, folder_name_for_server(folder));
  if (!s) return fail(s.error());
  auto found = session_find_by_message_id(*s, message_id);
  if (!found) return fail(found.error());
  // Unlike after an append, a failed LOGOUT here turns the answer into an error.
  if (auto bye = imap_logout(*s); !bye) return fail(bye.error());
  return !found->empty();
}

SentFolderChoice choose_sent_folder(const std::vector<FolderInfo>& folders) {
  for (const FolderInfo& f : folders)
    if (f.role == "Sent") return {f.name, false};
  std::vector<const FolderInfo*> others;
  for (const FolderInfo& f : folders)
    if (!equals_ci(f.name, "INBOX") && f.space == kPersonalSpace) others.push_back(&f);
  // This must come first: all_of is true for an empty list, and front() below would then have no
  // element.
  if (others.empty()) return {"Sent", true};
  // "INBOX.Drafts" and "INBOX.Work" give "INBOX.Sent"; one "Archive" beside them gives "Sent".
  bool below_inbox = std::all_of(others.begin(), others.end(), [](const FolderInfo* f) {
    return starts_with_ci(f->name, "INBOX" + f->delimiter);
  });
  if (below_inbox) return {"INBOX" + others.front()->delimiter + "Sent", true};
  return {"Sent", true};
}

Result<std::string> find_sent_folder(const Account& account) {
  auto folders = imap_list_folders(account);
  if (!folders) return fail(folders.error());
  SentFolderChoice choice = choose_sent_folder(*folders);
  if (!choice.create) return choice.name;
  return imap_create_folder(account, choice.name);
}

}  // namespace tarvion
