// The program's MailServer: the one-shot IMAP operations of the mail client, each over its
// own connection.
#pragma once

#include "mail/mail_server.hpp"

namespace tarvion {

class ImapMailServer final : public MailServer {
 public:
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
  Status store_flag(const Account& a, std::string_view folder, std::span<const uint32_t> uids, std::string_view flag,
                    bool add) override;
  Status delete_messages(const Account& a, std::string_view folder, std::span<const uint32_t> uids) override;
  Result<uint32_t> empty_folder(const Account& a, std::string_view folder,
                                const std::optional<std::string>& trash) override;
  Result<AccountSearch> search_account(const Account& a, const SearchCriteria& c) override;
};

}  // namespace tarvion
