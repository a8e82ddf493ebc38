#include "mail/imap_older_headers.hpp"

#include <algorithm>
#include <string>

#include "mail/imap_client_sync.hpp"
#include "mail/imap_client_folders.hpp"

namespace tarvion {

Result<OlderHeaders> session_older_headers(imap::ImapSession& s, std::string_view account_id,
                                           std::string_view folder, uint32_t below_uid, uint32_t count) {
  auto box = imap::imap_select(s, folder);
  if (!box) return fail(session_select_failure(s, folder, box.error()));
  OlderHeaders out;
  out.uid_validity = box->uid_validity.value_or(0);
  if (box->exists == 0 || below_uid <= 1 || count == 0) return out;
  // Sequence numbers would name the range in the FETCH itself, but only while no other
  // client expunges between two commands; the UIDs below stand whatever happens.
  auto below = imap::session_uid_search(s, "UID 1:" + std::to_string(below_uid - 1));
  if (!below) return fail(imap_error_to_core(below.error()));
  std::vector<uint32_t> uids;
  uids.reserve(std::min<std::size_t>(count, below->size()));
  for (auto it = below->rbegin(); it != below->rend() && uids.size() < count; ++it)
    if (*it < below_uid) uids.push_back(*it);
  if (uids.empty()) return out;
  std::reverse(uids.begin(), uids.end());
  SenderMemo senders;
  const imap::FetchSink take = [&](imap::FetchRecord& r) {
    if (!r.uid || *r.uid >= below_uid) return;
    out.rows.push_back(summary_from_fetch(r, account_id, folder, senders));
    out.rows.back().uid_validity = out.uid_validity;
  };
  out.rows.reserve(uids.size());
  for (const std::string& set : uid_set_chunks(uids)) {
    auto got = imap::imap_uid_fetch_each(s, set, kHeaderFetchItems, take);
    if (!got) return fail(imap_error_to_core(got.error()));
  }
  sort_headers(out.rows);
  return out;
}

}  // namespace tarvion
