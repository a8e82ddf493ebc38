/*
 * Marks the given UIDs set by set, then expunges them; a failed STORE returns before the expunge,
 * so sets marked earlier stay in the folder with their flag.
 */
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

}  // namespace tarvion
