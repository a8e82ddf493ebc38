// Session steps on messages: fetch one message or a batch, flags, moves, the snoozed copy
// of a message, over a session the caller has (mail/imap_mail_server.hpp hands them out);
// and a login test.
//
// Expunging chosen messages uses UID EXPUNGE of exactly those UIDs when the server has
// UIDPLUS, so messages that another client merely marked \Deleted survive; only a server
// without it gets a plain EXPUNGE. UID sets are cut so that no command line grows beyond
// what servers accept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/accounts.hpp"
#include "base/core_error.hpp"
#include "tarvion/imap/client.hpp"
#include "analysis/sprava.hpp"

typedef struct _GMimeObject GMimeObject;

namespace tarvion {

inline constexpr std::string_view kSnoozeFolder = "Odlozene";

struct FetchedAttachment {
  std::string name;
  std::string mime;  // lower case
  std::string data;  // decoded bytes
  bool operator==(const FetchedAttachment&) const = default;
};

// The attachment number `wanted` (0-based) of a part tree, counted as MessageDetail's
// attachments are.
std::optional<FetchedAttachment> extract_attachment(GMimeObject* part, std::size_t wanted);

// The name quoted for a command; a control character refuses it with Other
// "neplatný názov priečinka: {name as a debug string}".
Result<std::string> quote_folder_name(std::string_view name);

// Session steps.
imap::ImapResult<imap::FetchList> session_uid_store(imap::ImapSession& s, std::string_view uid_set, std::string_view query);
imap::ImapResult<imap::FetchList> imap_flag_all_deleted(imap::ImapSession& s);
imap::ImapResult<std::vector<uint32_t>> session_expunge(imap::ImapSession& s);
// The server's CAPABILITY names.
imap::ImapResult<std::vector<std::string>> session_capabilities(imap::ImapSession& s);
// Removes exactly these messages of the selected folder: UID EXPUNGE with UIDPLUS; else
// EXPUNGE, with the \Deleted mark of every other message taken off for it and put back.
imap::ImapResult<void> session_expunge_uids(imap::ImapSession& s, std::span<const uint32_t> uids);
// Those of `uids` the selected folder holds, ascending; none of them is MessageGone. A
// server whose answer names UIDs not asked for is asked once more by UID FETCH, and one
// whose records name others too is refused (OtherUidsNamed).
Result<std::vector<uint32_t>> session_present_uids(imap::ImapSession& s, std::span<const uint32_t> uids);
// UID MOVE of the selected folder's messages, with UID COPY, \Deleted and the expunge of
// those messages when MOVE is refused or fails. A COPYUID naming other source UIDs stops
// it with CopiedOthers before anything is marked.
Status session_move_uids(imap::ImapSession& s, std::span<const uint32_t> uids, std::string_view target);
// The UIDs of the copies of a message (by Message-ID, whatever its characters) in the
// selected folder, in ascending order; empty when there is none. A search that could not
// be made is an error, never an empty answer.
Result<std::vector<uint32_t>> session_find_by_message_id(imap::ImapSession& s, std::string_view message_id);

// The flags query ("+FLAGS (\Seen)") on these messages of the selected folder.
Status session_store_flags(imap::ImapSession& s, std::span<const uint32_t> uids, std::string_view query);
// Sizes already read in the same session (RFC822.SIZE of a header fetch), by UID.
using KnownSizes = std::unordered_map<uint32_t, uint64_t>;
// The whole messages of the selected folder, peeking, those above `size_limit` bytes
// left out; only the UIDs whose size is not in `known` are asked for it first. Senders are
// verified by the `trusted` servers' results (the account's, account_trust.hpp).
Result<std::vector<MessageDetail>> session_fetch_details(imap::ImapSession& s, const TrustedServers& trusted,
                                                         std::span<const uint32_t> uids, uint32_t size_limit,
                                                         const KnownSizes& known = {});
// Those of `uids` the selected folder holds get the flags query; none there is
// MessageGone (session_present_uids).
Status session_store_picked(imap::ImapSession& s, std::span<const uint32_t> uids, std::string_view query);
// Those of `uids` the selected folder holds, ascending (maybe none); an answer naming
// others is checked as session_present_uids checks it.
Result<std::set<uint32_t>> session_held_uids(imap::ImapSession& s, std::span<const uint32_t> uids);
// Which of these UIDs the moved-from folder holds, asked over another session than the
// one a move was cut off on (it logs out when done).
using HeldUidsAgain = std::function<Result<std::set<uint32_t>>(std::span<const uint32_t>)>;
// Those of `uids` the selected folder holds moved to `target`; a move cut off half-way is
// settled by looking at the folder again (`look_again`).
Status session_move_picked(imap::ImapSession& s, std::span<const uint32_t> uids, std::string_view target,
                           const HeldUidsAgain& look_again);
// "(UID BODY.PEEK[])" or, marking the message seen, "(UID BODY[])".
inline std::string_view body_fetch_items(bool peek) { return peek ? "(UID BODY.PEEK[])" : "(UID BODY[])"; }
// The message `uid` out of the reply to its body fetch: MessageGoneUid when no record is
// of that UID, EmptyBody when it brought no source.
Result<MessageDetail> detail_from_fetch(const imap::FetchList& got, uint32_t uid, const TrustedServers& trusted);
// SELECT of the folder and the To and Cc header blocks of its newest 1500 messages.
Result<std::vector<std::string>> session_recipient_headers(imap::ImapSession& s, std::string_view folder);

// A login and its LOGOUT: whether the account's settings and password reach the server.
Status imap_check_login(const Account& account);

}  // namespace tarvion
