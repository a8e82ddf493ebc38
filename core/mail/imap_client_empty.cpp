/*
 * Empties a folder in one session: SELECT gives the message count, the count gives the set of
 * message numbers, and that set is either flagged and expunged or moved to the trash folder. The
 * move tries a single MOVE first and falls back to copying, flagging and expunging. Each step
 * starts only after the one before it has succeeded.
 */
#include "mail/imap_client_empty.hpp"

#include "mail/imap_client.hpp"
#include "mail/imap_client_folders.hpp"
#include "mail/imap_client_messages.hpp"
#include "mail/uid_set.hpp"
#include "tarvion/imap/args.hpp"

namespace tarvion {

namespace {

Status flag_deleted(imap::ImapSession& s, const std::string& set) {
  auto reply = imap::imap_command(s, "STORE " + set + " +FLAGS (\\Deleted)");
  if (!reply) return fail(imap_error_to_core(reply.error()));
  // The server may answer a STORE with FETCH data, so the reply is parsed as such.
  if (auto r = imap::parse_fetch_reply(std::move(*reply), s.unsolicited()); !r) return fail(imap_error_to_core(r.error()));
  return {};
}

Status delete_for_good(imap::ImapSession& s, const std::string& set) {
  if (auto st = flag_deleted(s, set); !st) return st;
  auto reply = imap::imap_command(s, "EXPUNGE");
  if (!reply) return fail(imap_error_to_core(reply.error()));
  if (auto r = imap::parse_expunge_reply(*reply, s.unsolicited()); !r) return fail(imap_error_to_core(r.error()));
  return {};
}

Status move_all(imap::ImapSession& s, const std::string& set, std::string_view trash) {
  std::string target = folder_name_for_server(trash);
  // A refused MOVE (no such extension, or a target that cannot be quoted) is not
  // reported: the long way below runs instead.
  if (auto quoted = imap::quote_imap_argument(target); quoted)
    if (imap::imap_command(s, "MOVE 1:* " + *quoted)) return {};
  auto q = quote_folder_name(target);
  if (!q) return fail(q.error());
  // COPY comes before the flag: when it fails, the function returns with nothing marked or
  // removed.
  if (auto r = imap::imap_command(s, "COPY " + set + " " + *q); !r) return fail(imap_error_to_core(r.error()));
  if (auto st = flag_deleted(s, set); !st) return st;
  if (auto r = session_expunge(s); !r) return fail(imap_error_to_core(r.error()));
  return {};
}

}  // namespace

Result<uint32_t> session_empty_folder(imap::ImapSession& s, std::string_view folder,
                                      const std::optional<std::string>& trash) {
  auto box = imap::imap_select(s, folder);
  if (!box) return fail(session_select_failure(s, folder, box.error()));
  const uint32_t count = box->exists;
  // Message numbers start at 1, so an empty folder has no set to name.
  if (count == 0) return count;
  const std::string set = first_messages_set(count);
  Status done = trash ? move_all(s, set, *trash) : delete_for_good(s, set);
  if (!done) return fail(done.error());
  // This is the count at SELECT; a MOVE of "1:*" can also take mail that arrived later.
  return count;
}

}  // namespace tarvion
