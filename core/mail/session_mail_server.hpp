// A MailServer over one session that is already logged in, for the work that follows a
// sync on the same connection: the new-mail pass of an INBOX scores, files and flags its
// messages before the sync's LOGOUT instead of logging in again for every step (on a
// distant server each login costs several round trips).
//
// The steps of the pass and the mail rules (listing, creating, fetching, moving, flags,
// the Sent folder's recipients) run on the session, each selecting its folder when another
// one is selected; the rest, and everything of another account, goes to `fallback` as
// one-shot operations. The listing of folders carries names and roles without counts (no
// STATUS round trip per folder) and is asked once until a folder is created. LOGOUT goes
// when the server goes.
#pragma once

#include <optional>
#include <string>

#include "mail/imap_client_messages.hpp"
#include "mail/mail_server.hpp"

namespace tarvion {

class SessionMailServer final : public MailServer {
 public:
  // `selected` is the folder the session has selected; `sizes` what it already read of
  // that folder's message sizes.
  SessionMailServer(imap::ImapSession session, std::string account_id, std::string selected, KnownSizes sizes,
                    MailServer& fallback);
  ~SessionMailServer() override;
  SessionMailServer(const SessionMailServer&) = delete;
  SessionMailServer& operator=(const SessionMailServer&) = delete;

  Result<std::vector<FolderInfo>> list_folders(const Account& a) override;
  Result<std::string> create_folder(const Account& a, std::string_view name) override;
  Result<std::vector<MessageDetail>> fetch_details(const Account& a, std::string_view folder,
                                                   std::span<const uint32_t> uids, uint32_t size_limit) override;
  Status move_messages(const Account& a, std::string_view folder, std::span<const uint32_t> uids,
                       std::string_view target) override;
  Status move_message(const Account& a, std::string_view folder, uint32_t uid, std::string_view target) override;
  Status set_flagged(const Account& a, std::string_view folder, uint32_t uid, bool on) override;
  Status set_seen(const Account& a, std::string_view folder, uint32_t uid, bool on) override;
  Result<std::vector<std::string>> recipient_headers(const Account& a, std::string_view folder) override;
  Status store_flag(const Account& a, std::string_view folder, std::span<const uint32_t> uids, std::string_view flag,
                    bool add) override;

  Result<std::vector<MessageSummary>> sync_headers(const Account& a, std::string_view folder, uint32_t cap,
                                                   uint32_t days) override;
  Result<FolderWindow> resync_headers(const Account& a, std::string_view folder, uint32_t cap, uint32_t days,
                                      const CachedFolder& cached, const FreshRowsSink* sink) override;
  Result<OlderHeaders> older_headers(const Account& a, std::string_view folder, uint32_t below_uid,
                                     uint32_t count) override;
  Result<MessageDetail> fetch_body(const Account& a, std::string_view folder, uint32_t uid, bool peek) override;
  Result<FetchedAttachment> fetch_attachment(const Account& a, std::string_view folder, uint32_t uid,
                                             std::size_t index) override;
  Result<std::vector<FetchedAttachment>> fetch_attachments(const Account& a, std::string_view folder, uint32_t uid,
                                                           std::size_t limit) override;
  Result<std::vector<uint32_t>> find_snoozed(const Account& a, std::string_view message_id) override;
  Status delete_messages(const Account& a, std::string_view folder, std::span<const uint32_t> uids) override;
  Result<uint32_t> empty_folder(const Account& a, std::string_view folder,
                                const std::optional<std::string>& trash) override;
  Result<AccountSearch> search_account(const Account& a, const SearchCriteria& c) override;

 private:
  bool mine(const Account& a) const { return a.id == account_id_; }
  // SELECT of the folder unless it is selected already.
  Status select(std::string_view folder);
  Status flags(std::string_view folder, std::span<const uint32_t> uids, std::string query);

  imap::ImapSession session_;
  std::string account_id_;
  std::string selected_;
  std::string sized_folder_;  // whose message sizes `sizes_` holds (UIDs stay valid across a SELECT)
  KnownSizes sizes_;
  MailServer& fallback_;
  std::optional<std::vector<FolderInfo>> folders_;
};

}  // namespace tarvion
