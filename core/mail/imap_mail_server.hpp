// The program's MailServer over the accounts' IMAP sessions (mail/imap_sessions.hpp).
//
// Every operation takes its session from the owner. What only reads shares the account's
// kept session and gives it back: an opening fetches its source every time over it with
// the folder already selected (a re-opening neither logs in nor selects again), and the
// header syncs, older headers, attachments, the snoozed copy and the account search run
// over it too. A kept session the server closed meanwhile is opened again once, silently
// (an opening notices at its FETCH, the others ask NOOP first). A change (flags, moves,
// deleting, emptying, and the look at a folder after a move cut off half-way) runs over
// the lease a use case holds (hold) for its scope, or over a login of its own; either
// logs out when done. A new INBOX window's session is held by the spam pass and the rules
// that follow it (one login for the sync and the pass), then logs out.
#pragma once

#include "mail/imap_sessions.hpp"
#include "mail/mail_server.hpp"

namespace tarvion {

class ImapMailServer final : public MailServer {
 public:
  explicit ImapMailServer(ImapSessions::Connect connect = {}, std::chrono::milliseconds idle = ImapSessions::kIdleLimit,
                          ImapSessions::Clock clock = {});

  HeldLease hold(SessionLease lease) override;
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

  ImapSessions& sessions() { return sessions_; }

 private:
  // `work` over the lease this thread holds for the account or a login of its own
  // (SessionUse&), which logs out when done, or is closed when the work failed.
  template <class Work>
  auto on_session(const Account& a, Work&& work) -> decltype(work(std::declval<SessionUse&>()));
  // The same over the held lease, else the kept session (probed), else a new login; an
  // own session whose work went well goes back to be kept.
  template <class Work>
  auto shared(const Account& a, Work&& work) -> decltype(work(std::declval<SessionUse&>()));
  // The folder's window over the kept session or a new login; `for_pass`: fresh messages
  // keep it in the window for the pass that follows.
  Result<FolderWindow> window(const Account& a, std::string_view folder, uint32_t cap, uint32_t days,
                              const CachedFolder& cached, const FreshRowsSink* sink, bool for_pass);
  // The flags query on these messages of the folder; `picked`: only those it holds.
  Status flags(const Account& a, std::string_view folder, std::span<const uint32_t> uids, std::string query,
               bool picked);

  ImapSessions sessions_;
};

}  // namespace tarvion
