#include "mail/folder_sync_page.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "store/store_messages.hpp"

namespace tarvion {

namespace {

// Text order is byte order, as SQLite's BINARY collation compares the dates.
bool newer(const MessageSummary& a, const MessageSummary& b) {
  return a.date != b.date ? a.date > b.date : a.uid > b.uid;
}

}  // namespace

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
  auto newer_at = [&](size_t x, size_t y) { return newer(fetched[x], fetched[y]); };
  const auto keep = static_cast<std::ptrdiff_t>(std::min<size_t>(firsts.size(), page));
  // The fetched rows come sorted as the list is (sort_headers): no two of them alike, so
  // they are the page's order already, and sorting them again cost a tenth of a first
  // sync of 100,000 headers.
  if (!std::is_sorted(firsts.begin(), firsts.end(), newer_at))
    std::partial_sort(firsts.begin(), firsts.begin() + keep, firsts.end(), newer_at);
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

bool fetched_as_page(std::string_view account_id, std::string_view folder, std::span<MessageSummary> fetched,
                     uint32_t page) {
  if (fetched.size() > page) return false;
  for (size_t i = 1; i < fetched.size(); ++i)
    if (!newer(fetched[i - 1], fetched[i])) return false;  // out of order, or a UID twice
  for (MessageSummary& m : fetched) {
    if (m.account_id != account_id) m.account_id = account_id;
    if (m.folder != folder) m.folder = folder;
    m.uid_validity = 0;
  }
  return true;
}

Result<bool> stored_as(const Store& store, std::string_view account_id, std::string_view folder, uint32_t page,
                       std::span<const MessageSummary> rows) {
  // The UIDs come from the folder index alone, a small part of reading the rows.
  auto uids = newest_uids(store, account_id, folder, page);
  if (!uids) return fail(uids.error());
  return std::ranges::equal(*uids, rows, {}, {}, &MessageSummary::uid);
}

Result<std::vector<MessageSummary>> synced_page(const Store& store, std::string_view account_id,
                                                std::string_view folder, uint32_t page,
                                                std::optional<std::vector<MessageSummary>> made) {
  if (made) {
    auto same = stored_as(store, account_id, folder, page, *made);
    if (!same) return fail(same.error());
    if (*same) return std::move(*made);
  }
  return folder_messages(store, account_id, folder, page);
}

}  // namespace tarvion
