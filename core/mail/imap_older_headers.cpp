#include "mail/imap_older_headers.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "mail/imap_client_sync.hpp"
#include "mail/imap_client_folders.hpp"

namespace tarvion {

namespace {

// The first window of UIDs asked for, in batches: a folder whose UIDs below the cache are
// mostly still there answers a batch from one window twice its size.
constexpr uint64_t kFirstWindows = 2;
// How much wider each next window is where one held too few (mail deleted over the years).
constexpr uint64_t kWiderBy = 8;

// The `count` highest UIDs below `below_uid`, lowest first. Sequence numbers would name the
// range in the FETCH itself, but only while no other client expunges between two commands;
// UIDs stand whatever happens. They are asked for in windows below `below_uid` that widen
// while they hold too few, where one search of every UID below answered the whole folder at
// once: a million numbers for the first press past the cache of a large folder. Every UID
// an answer names below `below_uid` counts, also outside the window asked: a server that
// reads "UID n:m" as positions (GNU imap4d 3.15) answers UIDs at or above them, and the
// highest of all the answers are still the highest below.
imap::ImapResult<std::vector<uint32_t>> uids_below(imap::ImapSession& s, uint32_t below_uid, uint32_t count) {
  std::set<uint32_t> found;
  uint64_t width = std::max<uint64_t>(kFirstWindows * count, 64);
  for (uint64_t top = below_uid - 1; top >= 1 && found.size() < count; width *= kWiderBy) {
    const uint64_t low = top > width ? top - width + 1 : 1;
    auto got = imap::session_uid_search(s, "UID " + std::to_string(low) + ":" + std::to_string(top));
    if (!got) return std::unexpected(got.error());
    found.insert(got->begin(), got->lower_bound(below_uid));
    top = low - 1;
  }
  std::vector<uint32_t> highest(found.begin(), found.end());
  if (highest.size() > count) highest.erase(highest.begin(), highest.end() - count);
  return highest;
}

}  // namespace

Result<OlderHeaders> session_older_headers(imap::ImapSession& s, std::string_view account_id,
                                           std::string_view folder, uint32_t below_uid, uint32_t count) {
  auto box = imap::imap_select(s, folder);
  if (!box) return fail(session_select_failure(s, folder, box.error()));
  OlderHeaders out;
  out.uid_validity = box->uid_validity.value_or(0);
  if (box->exists == 0 || below_uid <= 1 || count == 0) return out;
  auto below = uids_below(s, below_uid, count);
  if (!below) return fail(imap_error_to_core(below.error()));
  std::vector<uint32_t> uids = std::move(*below);
  if (uids.empty()) return out;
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
