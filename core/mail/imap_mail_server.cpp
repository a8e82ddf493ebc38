#include "mail/imap_mail_server.hpp"

#include "mail/imap_attachments.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_client_delete.hpp"
#include "mail/imap_client_empty.hpp"
#include "mail/imap_client_folders.hpp"
#include "mail/imap_client_messages.hpp"
#include "mail/imap_client_sync.hpp"

namespace tarvion {

Result<std::vector<FolderInfo>> ImapMailServer::list_folders(const Account& a) { return imap_list_folders(a); }

Result<std::string> ImapMailServer::create_folder(const Account& a, std::string_view name) {
  return imap_create_folder(a, name);
}

Result<std::vector<MessageDetail>> ImapMailServer::fetch_details(const Account& a, std::string_view folder,
                                                                 std::span<const uint32_t> uids, uint32_t size_limit) {
  return imap_fetch_details(a, folder, uids, size_limit);
}

Status ImapMailServer::move_messages(const Account& a, std::string_view folder, std::span<const uint32_t> uids,
                                     std::string_view target) {
  return imap_move_messages(a, folder, uids, target);
}

Status ImapMailServer::move_message(const Account& a, std::string_view folder, uint32_t uid, std::string_view target) {
  return imap_move_message(a, folder, uid, target);
}

Status ImapMailServer::set_flagged(const Account& a, std::string_view folder, uint32_t uid, bool on) {
  return imap_set_flagged(a, folder, uid, on);
}

Status ImapMailServer::set_seen(const Account& a, std::string_view folder, uint32_t uid, bool on) {
  return imap_set_seen(a, folder, uid, on);
}

Result<std::vector<std::string>> ImapMailServer::recipient_headers(const Account& a, std::string_view folder) {
  auto session = imap_connect(a);
  if (!session) return fail(session.error());
  auto blocks = session_recipient_headers(*session, folder);
  if (!blocks) return blocks;
  imap_end_session(*session);
  return blocks;
}

Result<std::vector<MessageSummary>> ImapMailServer::sync_headers(const Account& a, std::string_view folder,
                                                                uint32_t cap, uint32_t days) {
  return imap_sync_headers(a, folder, cap, days);
}

Result<FolderWindow> ImapMailServer::resync_headers(const Account& a, std::string_view folder, uint32_t cap,
                                                    uint32_t days, const CachedFolder& cached,
                                                    const FreshRowsSink* sink) {
  // New INBOX mail goes through the spam pass and the rules right after, over this session.
  return imap_resync_headers(a, folder, cap, days, cached, kImapTimeouts, folder == "INBOX", sink);
}

Result<OlderHeaders> ImapMailServer::older_headers(const Account& a, std::string_view folder, uint32_t below_uid,
                                                  uint32_t count) {
  return imap_older_headers(a, folder, below_uid, count);
}

Result<MessageDetail> ImapMailServer::fetch_body(const Account& a, std::string_view folder, uint32_t uid, bool peek) {
  return fetch_body_by_uid(a, folder, uid, peek);
}

Result<FetchedAttachment> ImapMailServer::fetch_attachment(const Account& a, std::string_view folder, uint32_t uid,
                                                          std::size_t index) {
  return imap_fetch_message(a, folder, uid, index);
}

Result<std::vector<FetchedAttachment>> ImapMailServer::fetch_attachments(const Account& a, std::string_view folder,
                                                                         uint32_t uid, std::size_t limit) {
  return imap_fetch_attachments(a, folder, uid, limit);
}

Result<std::vector<uint32_t>> ImapMailServer::find_snoozed(const Account& a, std::string_view message_id) {
  return imap_find_snoozed(a, message_id);
}

Status ImapMailServer::store_flag(const Account& a, std::string_view folder, std::span<const uint32_t> uids,
                                  std::string_view flag, bool add) {
  return imap_uid_store(a, folder, uids, flag, add);
}

Status ImapMailServer::delete_messages(const Account& a, std::string_view folder, std::span<const uint32_t> uids) {
  return imap_delete_messages(a, folder, uids);
}

Result<uint32_t> ImapMailServer::empty_folder(const Account& a, std::string_view folder,
                                              const std::optional<std::string>& trash) {
  return imap_empty_folder(a, folder, trash);
}

Result<AccountSearch> ImapMailServer::search_account(const Account& a, const SearchCriteria& c) {
  return imap_search_account(a, c);
}

}  // namespace tarvion
