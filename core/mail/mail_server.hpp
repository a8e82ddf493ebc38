// Every one-shot server operation of the mailbox commands, the spam pass and the mail
// rules, behind one interface. It is the one test seam of all of them: a recording fake
// (mail/tests/fake_mail_server.hpp) stands in for the server, so a test sees every call in
// order and a new command is tested the same way by adding its operation here, to
// ImapMailServer and to the fake. (A record of std::function members was tried first; an
// operation a test forgot to fill in failed only at run time.) Every operation answers its
// result or a CoreError; how it gets its session is the server's own (ImapMailServer).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/accounts.hpp"
#include "base/core_error.hpp"
#include "mail/imap_client_folders.hpp"
#include "mail/imap_client_messages.hpp"
#include "mail/imap_client_sync.hpp"
#include "mail/imap_older_headers.hpp"
#include "mail/imap_server_search.hpp"
#include "mail/session_lease.hpp"
#include "analysis/sprava.hpp"
#include "store/message_summary.hpp"

namespace tarvion {

class MailServer {
 public:
  virtual ~MailServer() = default;
  // While the scope lives, every operation of the lease's account that this thread asks
  // for runs over the lease's one session; it logs out when the scope ends. By default
  // the lease is only kept until then.
  virtual HeldLease hold(SessionLease lease);
  // In folder order.
  virtual Result<std::vector<FolderInfo>> list_folders(const Account& a) = 0;
  // Makes sure the folder exists and is subscribed; answers the raw name to use.
  virtual Result<std::string> create_folder(const Account& a, std::string_view name) = 0;
  // Messages above `size_limit` bytes are left out.
  virtual Result<std::vector<MessageDetail>> fetch_details(const Account& a, std::string_view folder,
                                                           std::span<const uint32_t> uids,
                                                           uint32_t size_limit) = 0;
  virtual Status move_messages(const Account& a, std::string_view folder, std::span<const uint32_t> uids,
                               std::string_view target) = 0;
  virtual Status move_message(const Account& a, std::string_view folder, uint32_t uid,
                              std::string_view target) = 0;
  virtual Status set_flagged(const Account& a, std::string_view folder, uint32_t uid, bool on) = 0;
  virtual Status set_seen(const Account& a, std::string_view folder, uint32_t uid, bool on) = 0;
  // The To and Cc header blocks of the newest messages of `folder` (see sent_fetch_range);
  // none for an empty folder.
  virtual Result<std::vector<std::string>> recipient_headers(const Account& a, std::string_view folder) = 0;
  // The newest headers of a folder, at most `cap`, by position (days 0) or date window.
  virtual Result<std::vector<MessageSummary>> sync_headers(const Account& a, std::string_view folder, uint32_t cap,
                                                           uint32_t days) = 0;
  // The same window told what the cache holds (mail/imap_client_sync.hpp): the flags alone
  // of the cached messages; `sink`, when given, may take the headers of a folder the cache
  // holds none of while they arrive. By default every header is fetched, as sync_headers
  // does, and none is stored.
  virtual Result<FolderWindow> resync_headers(const Account& a, std::string_view folder, uint32_t cap, uint32_t days,
                                              const CachedFolder& cached, const FreshRowsSink* sink);
  // The `count` messages just below `below_uid` by UID, headers and flags, in one header
  // FETCH (mail/imap_older_headers.hpp).
  virtual Result<OlderHeaders> older_headers(const Account& a, std::string_view folder, uint32_t below_uid,
                                             uint32_t count) = 0;
  // The whole message; `peek` leaves the seen flag as it was.
  virtual Result<MessageDetail> fetch_body(const Account& a, std::string_view folder, uint32_t uid, bool peek) = 0;
  // Attachment number `index` (0-based, as MessageDetail counts them), peeking.
  virtual Result<FetchedAttachment> fetch_attachment(const Account& a, std::string_view folder, uint32_t uid,
                                                     std::size_t index) = 0;
  // The first `limit` attachments (fewer when the message has fewer), from one download.
  virtual Result<std::vector<FetchedAttachment>> fetch_attachments(const Account& a, std::string_view folder,
                                                                   uint32_t uid, std::size_t limit) = 0;
  // The UIDs of the copies with this Message-ID in the snooze folder "Odlozene", in
  // ascending order (the order they arrived in), empty when none is there; a missing
  // folder or a search that could not be made is an error.
  virtual Result<std::vector<uint32_t>> find_snoozed(const Account& a, std::string_view message_id) = 0;
  // Adds (`add`) or removes one flag (\Seen, \Flagged) on these messages; an empty
  // list does nothing.
  virtual Status store_flag(const Account& a, std::string_view folder, std::span<const uint32_t> uids,
                            std::string_view flag, bool add) = 0;
  // Deletes exactly these messages for good; an empty list does nothing.
  virtual Status delete_messages(const Account& a, std::string_view folder, std::span<const uint32_t> uids) = 0;
  // Empties the folder, for good when `trash` is none, else into that folder; answers the
  // number of messages it held when selected.
  virtual Result<uint32_t> empty_folder(const Account& a, std::string_view folder,
                                        const std::optional<std::string>& trash) = 0;
  // Every folder of the account searched with the criteria over one login (see
  // mail/imap_server_search.hpp); fails only when the folders cannot be listed.
  virtual Result<AccountSearch> search_account(const Account& a, const SearchCriteria& c) = 0;
};

// The first folder of the list with exactly this role, or null.
const FolderInfo* folder_with_role(std::span<const FolderInfo> folders, std::string_view role);

// The folder of role "Junk", or a "Junk" folder made (and subscribed) when there is none.
Result<std::string> find_junk_folder(MailServer& server, const Account& account);

// The sequence range of the newest 1500 messages of a folder of `count` messages
// ("2:1501" for 1501, "1:3" for 3); empty for 0.
std::string sent_fetch_range(uint32_t count);

}  // namespace tarvion
