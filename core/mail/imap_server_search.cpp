/*
 * Builds a server search out of typed parts and runs it over an IMAP session, one folder at a
 * time. The parts keep fixed atoms apart from the user's texts until the command is sent, so only
 * the fixed ones go out as raw command text. For each folder it selects, searches, and fetches the
 * headers of the newest hits as rows. The account-wide run repeats this on one lease, whose state
 * decides whether the next folder can use the same connection.
 */
#include "mail/imap_server_search.hpp"

#include <algorithm>

#include "base/unicode_text.hpp"
#include "base/utf8.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_client_folders.hpp"
#include "mail/imap_client_sync.hpp"

namespace tarvion {

namespace {

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
// below 0x80.
bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Control characters become spaces, as in quote_search_text; CR and LF stay, so that the
// line-break check (and the IMAP library's own) still sees them.
std::string spaced(std::string_view text) {
  std::string out;
  // utf8_next moves i past one character, so the bytes from at to i are copied as they came. A
  // control character of two bytes, such as U+0085, becomes a single space.
  for (size_t i = 0; i < text.size();) {
    size_t at = i;
    char32_t c = utf8_next(text, i);
    bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    if (control && c != '\r' && c != '\n') out.push_back(' ');
    else out.append(text.substr(at, i - at));
  }
  return out;
}

// With `user` false the value joins the key in one raw part, so it must be text made here, such as
// a converted date. An unread search from ann becomes "UNSEEN", " ", "FROM " and the user text
// "ann".
void add(SearchCriteria& c, std::string key, std::optional<std::string> value = std::nullopt, bool user = true) {
  if (!c.empty()) c.push_back({" ", false});
  if (!value) {
    c.push_back({std::move(key), false});
    return;
  }
  if (!user) {
    c.push_back({key + " " + *value, false});
    return;
  }
  c.push_back({key + " ", false});
  c.push_back({spaced(*value), true});
}

std::vector<imap::CommandPart> command_parts(const SearchCriteria& c, bool charset) {
  std::vector<imap::CommandPart> parts;
  // SEARCH takes its charset before the first criterion, so this part has to lead.
  if (charset) parts.push_back(imap::CommandPart::raw("CHARSET UTF-8 "));
  for (const auto& p : c) parts.push_back(p.user_text ? imap::CommandPart::string(p.text) : imap::CommandPart::raw(p.text));
  return parts;
}

// An answer of the server (NO, BAD) or a refused argument leaves the connection usable.
bool connection_survives(const imap::ImapLibError& e) {
  return imap::server_refused(e) || e.kind == imap::ImapErrorKind::Validate;
}

// A header block with at least one field before its end.
bool readable_headers(const imap::FetchRecord& r) {
  auto block = header_section(r);
  if (!block) return false;
  for (size_t start = 0; start < block->size();) {
    size_t end = block->find('\n', start);
    std::string_view line = block->substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A blank line ends the header block, so a colon after it doesn't count as a field.
    if (line.empty()) return false;
    // A line that starts with a space or tab continues the field before it and is no field of its
    // own.
    if (line.find(':') != std::string_view::npos && line.front() != ' ' && line.front() != '\t') return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

SearchCriteria server_search_criteria(bool unread, const std::optional<std::string>& sender,
                                      const std::vector<std::string>& words,
                                      const std::optional<std::string>& first_day,
                                      const std::optional<std::string>& last_day) {
  SearchCriteria c;
  if (unread) add(c, "UNSEEN");
  if (sender && !trim_white(*sender).empty()) add(c, "FROM", std::string(trim_white(*sender)));
  for (const auto& w : words) add(c, "TEXT", w);
  // A day that doesn't convert is left out without an error, which widens the search instead of
  // failing it.
  if (first_day)
    if (auto d = imap_date_from_iso(*first_day)) add(c, "SINCE", *d, false);
  if (last_day)
    if (auto d = imap_date_from_iso(*last_day)) add(c, "BEFORE", *d, false);
  return c;
}

bool criteria_have_line_break(const SearchCriteria& c) {
  return std::any_of(c.begin(), c.end(), [](const SearchPart& p) {
    return p.user_text && p.text.find_first_of("\r\n") != std::string::npos;
  });
}

std::string criteria_text(const SearchCriteria& c) {
  std::string out;
  for (const auto& p : c) out += p.user_text ? quote_search_text(p.text) : p.text;
  return out;
}

Result<std::vector<MessageSummary>> session_search_folder(imap::ImapSession& s, std::string_view account_id,
                                                          std::string_view folder, const SearchCriteria& c,
                                                          bool* without_charset) {
  if (auto box = imap::imap_select(s, folder); !box) return fail(session_select_failure(s, folder, box.error()));
  bool ascii = std::all_of(c.begin(), c.end(), [](const SearchPart& p) { return is_ascii(p.text); });
  auto parts = command_parts(c, !ascii);
  auto found = imap::session_uid_search_parts(s, parts);
  if (!found && !ascii && connection_survives(found.error())) {
    parts = command_parts(c, false);  // the same criteria, still UTF-8, without CHARSET
    found = imap::session_uid_search_parts(s, parts);
    // Set even if the second search fails too, and never reset here, so one flag can gather the
    // answer over several folders.
    if (without_charset) *without_charset = true;
  }
  if (!found) return fail(imap_error_to_core(found.error()));
  std::vector<uint32_t> uids(found->begin(), found->end());  // ascending
  // The UIDs ascend, so the surplus goes from the front: of 250 hits the first 150 are erased and
  // the highest 100 stay.
  if (uids.size() > kServerSearchFolderRows) uids.erase(uids.begin(), uids.end() - kServerSearchFolderRows);
  std::vector<MessageSummary> rows;
  // A FETCH needs at least one UID, so no hits must return before the set is built.
  if (uids.empty()) return rows;
  auto fetched = imap::imap_uid_fetch(s, join_uids(uids), kHeaderFetchItems);
  if (!fetched) return fail(imap_error_to_core(fetched.error()));
  SenderMemo senders;
  for (const auto& r : *fetched)
    if (r.uid && readable_headers(r)) rows.push_back(summary_from_fetch(r, account_id, folder, senders));
  sort_headers(rows);
  return rows;
}

Result<AccountSearch> session_search_account(SessionLease& lease, const std::function<Result<SessionLease>()>& again,
                                             const SearchCriteria& c) {
  auto folders = session_list_folders(lease.session());
  if (!folders) return fail(folders.error());
  // The order decides what is found, since the row limit below can end the search before the later
  // folders.
  sort_folders_by_rank(*folders);
  AccountSearch found;
  std::vector<MessageSummary>& rows = found.rows;
  for (const auto& f : *folders) {
    // Checked only between folders, so the total may pass the limit: 399 rows still allow another
    // folder, whose 100 would make 499.
    if (rows.size() >= kServerSearchAccountRows) break;
    if (!lease.usable()) {
      auto next = again();
      // The rows found so far are still returned as a success.
      if (!next) break;  // every further folder would fail the same way
      lease = std::move(*next);
    }
    // Cleared first because a failed SELECT leaves no folder selected; the name is set again only
    // once the whole folder search went well.
    lease.knows().selected.clear();
    auto hits = session_search_folder(lease.session(), lease.account_id(), f.name, c, &found.without_charset);
    if (hits) {
      lease.knows().selected = f.name;
      // Rows are sorted within their folder only; the account's list stays in folder order.
      rows.insert(rows.end(), hits->begin(), hits->end());
    } else if (!imap::imap_command(lease.session(), "NOOP")) {
      // The folder is dropped with its error; a connection that no longer answers is
      // replaced for the next folder.
      lease.drop();
    }
  }
  return found;
}

}  // namespace tarvion
