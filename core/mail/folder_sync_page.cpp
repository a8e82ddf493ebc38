#include "mail/folder_sync_page.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "store/store_messages.hpp"

namespace tarvion {

std::vector<MessageSummary> page_of_fetched(std::string_view account_id, std::string_view folder,
                                            std::span<const MessageSummary> fetched, uint32_t page) {
  // The records are ordered by their positions and only the page's rows copied: copying
  // every record first cost as much as reading the page back.
  std::vector<size_t> firsts;
  firsts.reserve(fetched.size());
  std::unordered_set<uint32_t> uids;
  uids.reserve(fetched.size());
  std::unordered_map<uint32_t, std::vector<size_t>> repeats;  // a UID's later records
  for (size_t i = 0; i < fetched.size(); ++i) {
    if (uids.insert(fetched[i].uid).second)
      firsts.push_back(i);
    else
      repeats[fetched[i].uid].push_back(i);
  }
  // Text order is byte order, as SQLite's BINARY collation compares the dates.
  auto newer = [&](size_t x, size_t y) {
    const MessageSummary &a = fetched[x], &b = fetched[y];
    return a.date != b.date ? a.date > b.date : a.uid > b.uid;
  };
  const auto keep = static_cast<std::ptrdiff_t>(std::min<size_t>(firsts.size(), page));
  // The fetched rows come sorted as the list is (sort_headers): no two of them alike, so
  // they are the page's order already, and sorting them again cost a tenth of a first
  // sync of 100,000 headers.
  if (!std::is_sorted(firsts.begin(), firsts.end(), newer))
    std::partial_sort(firsts.begin(), firsts.begin() + keep, firsts.end(), newer);
  std::vector<MessageSummary> rows;
  rows.reserve(static_cast<size_t>(keep));
  for (auto at = firsts.begin(); at != firsts.begin() + keep; ++at) {
    MessageSummary& m = rows.emplace_back(fetched[*at]);
    m.account_id = account_id;
    m.folder = folder;
    m.uid_validity = 0;  // not a column of the row
    auto again = repeats.find(m.uid);
    if (again == repeats.end()) continue;
    // As the upsert's conflict clause treats a UID's later records.
    for (size_t i : again->second) {
      const MessageSummary& h = fetched[i];
      m.seen = h.seen;
      m.flagged = h.flagged;
      if (!h.message_id.empty()) m.message_id = h.message_id;
      if (!h.thread_id.empty()) m.thread_id = h.thread_id;
    }
  }
  return rows;
}

Result<std::vector<MessageSummary>> synced_page(const Store& store, std::string_view account_id,
                                                std::string_view folder, uint32_t page,
                                                std::optional<std::vector<MessageSummary>> made) {
  if (made) {
    // The UIDs come from the folder index alone, a small part of reading the rows.
    auto uids = newest_uids(store, account_id, folder, page);
    if (!uids) return fail(uids.error());
    if (std::ranges::equal(*uids, *made, {}, {}, &MessageSummary::uid)) return std::move(*made);
  }
  return folder_messages(store, account_id, folder, page);
}

}  // namespace tarvion
