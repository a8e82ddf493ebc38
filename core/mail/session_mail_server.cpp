/*
 * Runs the folder, fetch, move and flag operations of one account over a single open session and
 * passes the rest to `fallback_`. An operation on the session first checks the account, then lets
 * select() bring the folder in, then hands over to a session_ function. selected_ must match what
 * the server has selected, since a wrong name there would make select() skip a SELECT and apply
 * UIDs to another folder. folders_ keeps the listing between calls until create_folder() drops it.
 */
#include "mail/session_mail_server.hpp"

#include "mail/account_trust.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_client_folders.hpp"

namespace tarvion {

// sized_folder_ is filled from the member selected_, as the parameter of nearly the same name has
// been moved from by then. This relies on selected_ being declared before sized_folder_ in the
// class.
SessionMailServer::SessionMailServer(imap::ImapSession session, std::string account_id, std::string selected,
                                     KnownSizes sizes, MailServer& fallback)
    : session_(std::move(session)),
      account_id_(std::move(account_id)),
      selected_(std::move(selected)),
      sized_folder_(selected_),
      sizes_(std::move(sizes)),
      fallback_(fallback) {}

SessionMailServer::~SessionMailServer() { imap_end_session(session_); }

Status SessionMailServer::select(std::string_view folder) {
  if (folder == selected_) return {};
  // A failed SELECT leaves no folder selected on the server. With the name cleared first, the next
  // call sends a SELECT even for the folder that was selected before.
  selected_.clear();
  auto box = imap::imap_select(session_, folder);
  if (!box) return fail(imap_error_to_core(box.error()));
  selected_ = folder;
  return {};
}

Status SessionMailServer::flags(std::string_view folder, std::span<const uint32_t> uids, std::string query) {
  if (uids.empty()) return {};
  if (auto st = select(folder); !st) return st;
  return session_store_flags(session_, uids, query);
}

Result<std::vector<FolderInfo>> SessionMailServer::list_folders(const Account& a) {
  if (!mine(a)) return fallback_.list_folders(a);
  if (!folders_) {
    // A failed listing is not kept, so the next call asks the server again.
    auto listed = session_list_folders(session_, FolderCounts::Left);
    if (!listed) return listed;
    folders_ = std::move(*listed);
  }
  return *folders_;
}

Result<std::string> SessionMailServer::create_folder(const Account& a, std::string_view name) {
  if (!mine(a)) return fallback_.create_folder(a, name);
  // Dropped before the attempt and whatever its result: after a failure too, the next
  // list_folders() asks the server instead of trusting the old list.
  folders_.reset();
  return session_create_folder(session_, name);
}

Result<std::vector<MessageDetail>> SessionMailServer::fetch_details(const Account& a, std::string_view folder,
                                                                    std::span<const uint32_t> uids,
                                                                    uint32_t size_limit) {
  if (!mine(a)) return fallback_.fetch_details(a, folder, uids, size_limit);
  // No UIDs means nothing to ask: answered without a SELECT, which leaves the selected folder as
  // it was.
  if (uids.empty()) return std::vector<MessageDetail>{};
  if (auto st = select(folder); !st) return fail(st.error());
  // The sizes belong to the folder selected at construction and outlive a change of folder. Built
  // with "INBOX", a fetch from "Archive" gets an empty KnownSizes, and a later fetch from "INBOX"
  // gets the stored ones again.
  return session_fetch_details(session_, account_trusted_servers(a), uids, size_limit,
                               folder == sized_folder_ ? sizes_ : KnownSizes{});
}

Status SessionMailServer::move_messages(const Account& a, std::string_view folder, std::span<const uint32_t> uids,
                                        std::string_view target) {
  if (!mine(a)) return fallback_.move_messages(a, folder, uids, target);
  if (uids.empty()) return {};
  if (auto st = select(folder); !st) return st;
  return session_move_uids(session_, uids, target);
}

Status SessionMailServer::move_message(const Account& a, std::string_view folder, uint32_t uid,
                                       std::string_view target) {
  // A span of one over the parameter, which lives until the call returns; the account check is
  // left to move_messages().
  return move_messages(a, folder, std::span(&uid, 1), target);
}

Status SessionMailServer::set_flagged(const Account& a, std::string_view folder, uint32_t uid, bool on) {
  return store_flag(a, folder, std::span(&uid, 1), "\\Flagged", on);
}

Status SessionMailServer::set_seen(const Account& a, std::string_view folder, uint32_t uid, bool on) {
  return store_flag(a, folder, std::span(&uid, 1), "\\Seen", on);
}

Status SessionMailServer::store_flag(const Account& a, std::string_view folder, std::span<const uint32_t> uids,
                                     std::string_view flag, bool add) {
  if (!mine(a)) return fallback_.store_flag(a, folder, uids, flag, add);
  // Builds the STORE item: "\\Seen" with add true gives "+FLAGS (\Seen)", with add false "-FLAGS
  // (\Seen)". The sign makes the server change this one flag and leave the message's others alone.
  return flags(folder, uids, std::string(add ? "+" : "-") + "FLAGS (" + std::string(flag) + ")");
}

Result<std::vector<std::string>> SessionMailServer::recipient_headers(const Account& a, std::string_view folder) {
  if (!mine(a)) return fallback_.recipient_headers(a, folder);
  // The SELECT inside leaves that folder selected.
  selected_.clear();
  // select() is not used here because the call does its own SELECT. On failure selected_ stays
  // empty, as it is not known how far the call came.
  auto blocks = session_recipient_headers(session_, folder);
  if (blocks) selected_ = folder;
  return blocks;
}

// From here on the calls go to `fallback_` for the session's own account as well, so selected_ and
// folders_ are not touched by them.
Result<std::vector<MessageSummary>> SessionMailServer::sync_headers(const Account& a, std::string_view folder,
                                                                   uint32_t cap, uint32_t days) {
  return fallback_.sync_headers(a, folder, cap, days);
}

Result<FolderWindow> SessionMailServer::resync_headers(const Account& a, std::string_view folder, uint32_t cap,
                                                       uint32_t days, const CachedFolder& cached,
                                                       const FreshRowsSink* sink) {
  return fallback_.resync_headers(a, folder, cap, days, cached, sink);
}

Result<OlderHeaders> SessionMailServer::older_headers(const Account& a, std::string_view folder,
                                                     uint32_t below_uid, uint32_t count) {
  return fallback_.older_headers(a, folder, below_uid, count);
}

Result<MessageDetail> SessionMailServer::fetch_body(const Account& a, std::string_view folder, uint32_t uid,
                                                    bool peek) {
  return fallback_.fetch_body(a, folder, uid, peek);
}

Result<FetchedAttachment> SessionMailServer::fetch_attachment(const Account& a, std::string_view folder, uint32_t uid,
                                                             std::size_t index) {
  return fallback_.fetch_attachment(a, folder, uid, index);
}

Result<std::vector<FetchedAttachment>> SessionMailServer::fetch_attachments(const Account& a, std::string_view folder,
                                                                            uint32_t uid, std::size_t limit) {
  return fallback_.fetch_attachments(a, folder, uid, limit);
}

Result<std::vector<uint32_t>> SessionMailServer::find_snoozed(const Account& a, std::string_view message_id) {
  return fallback_.find_snoozed(a, message_id);
}

Status SessionMailServer::delete_messages(const Account& a, std::string_view folder, std::span<const uint32_t> uids) {
  return fallback_.delete_messages(a, folder, uids);
}

Result<uint32_t> SessionMailServer::empty_folder(const Account& a, std::string_view folder,
                                                 const std::optional<std::string>& trash) {
  return fallback_.empty_folder(a, folder, trash);
}

Result<AccountSearch> SessionMailServer::search_account(const Account& a, const SearchCriteria& c) {
  return fallback_.search_account(a, c);
}

}  // namespace tarvion
