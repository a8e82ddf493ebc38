#include "mail/imap_client_delete.hpp"

#include <string>
#include <vector>

#include "mail/imap_client.hpp"
#include "mail/imap_client_messages.hpp"
#include "mail/uid_set.hpp"

namespace tarvion {

Status session_delete_uids(imap::ImapSession& s, std::span<const uint32_t> uids) {
  for (const std::string& set : uid_ranges(uids))
    if (auto r = session_uid_store(s, set, "+FLAGS (\\Deleted)"); !r) return fail(imap_error_to_core(r.error()));
  if (auto r = session_expunge_uids(s, uids); !r) return fail(imap_error_to_core(r.error()));
  return {};
}

Status imap_delete_messages(const Account& account, std::string_view folder, std::span<const uint32_t> uids) {
  if (uids.empty()) return {};
  auto s = imap_open_folder(account, folder);
  if (!s) return fail(s.error());
  // Only what the folder holds is marked: a UID it does not have is the caller's error.
  auto there = session_present_uids(*s, uids);
  if (!there) return fail(there.error());
  if (auto st = session_delete_uids(*s, *there); !st) return st;
  imap_end_session(*s);
  return {};
}

}  // namespace tarvion
