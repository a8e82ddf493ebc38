// Header synchronisation: the newest headers of one folder, by count or by a date
// window, read in one FETCH round trip and turned into MessageSummary records (newest
// first). Nothing is stored here; the folder and inbox syncs write the records.
//
// A re-sync told what the cache holds (the folder's UIDVALIDITY and its UIDs) asks first
// for the flags of the window alone, then for the header blocks of the UIDs the cache
// lacks: a folder where nothing changed costs its flags, not its headers. Under another
// UIDVALIDITY the cached UIDs name other messages, and every header is fetched.
//
// A header block that cannot be read does not fail the folder: that message gets a record
// from what the FETCH reply itself says (UID, flags, size) with empty texts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/overenie.hpp"
#include "store/accounts.hpp"
#include "base/core_error.hpp"
#include "mail/imap_client.hpp"
#include "mail/resync_plan.hpp"
#include "mail/session_lease.hpp"
#include "tarvion/imap/client.hpp"
#include "store/message_summary.hpp"
#include "store/store_messages.hpp"
#include "base/time_util.hpp"

namespace tarvion {

// A folder's window as the server has it now: whole summaries of the messages the cache
// lacks (newest first), the flags alone of those it holds; uid_validity as SELECT said.
// `session` is the sync's session when it is kept for the work on the fresh INBOX messages
// that follows (the spam pass holds it, and it logs out when the pass is done), still
// logged in with the folder selected; otherwise empty, the session gone back to the
// account's owner (mail/imap_mail_server.hpp).
//
// `covered_from`: the server was asked about every UID from this one on, and each message
// it has there that the cache holds (or is to hold) is in `fresh` or `known`; a cached row
// at or above it in neither is gone. A window of the newest messages says so from its
// lowest UID, or from 1 when it took in the whole folder; a date window asks as well about
// the cached rows above its lowest UID that arrived before its first day. Cached rows below
// the window are asked about too (their flags alone), so the coverage reaches down to the
// lowest cached UID. None: nothing is known beyond the listed UIDs themselves.
//
// On a session with QRESYNC enabled and a mod-sequence the cache was brought up to date
// at, the rows below the window are asked only what changed since (CHANGEDSINCE): `known`
// then holds just the changed ones, `vanished` the cached UIDs there the server says were
// expunged, and the coverage starts at the window. `highest_modseq` is what SELECT said,
// for the next sync; none when the session had no mod-sequences. A server that refuses
// CHANGEDSINCE (NO, BAD) is asked every flag below the window instead, and
// `changedsince_refused` says so, for the cache to remember.
struct FolderWindow {
  uint32_t uid_validity = 0;
  std::vector<MessageSummary> fresh;
  std::vector<CachedFlags> known;
  std::optional<uint32_t> covered_from;
  std::vector<uint32_t> vanished;
  std::optional<uint64_t> highest_modseq;
  bool changedsince_refused = false;
  // The cached rows name other messages though the UIDVALIDITY is the one kept: the server
  // gave a UIDNEXT at or below a cached UID, as a folder made again under the same
  // UIDVALIDITY does. Every header was fetched; the cache drops the folder's rows first.
  bool made_anew = false;
  SessionLease session;
  // Every record of `fresh` is in the cache already: a FreshRowsSink took them in batches
  // while the FETCH reply arrived.
  bool fresh_stored = false;
};

// Where the headers of a folder the cache holds nothing of go while the FETCH reply still
// arrives: `store` is given each `batch` of summaries as soon as they are read (in the
// server's order), and the last, shorter one once the reply is whole; its first failure
// fails the sync. Storing them so overlaps the wire instead of following it. A FETCH cut
// off half-way leaves the batches stored before it: real messages of the folder, which the
// next sync, finding no UIDVALIDITY kept for them, fetches and writes over once more.
struct FreshRowsSink {
  std::function<Status(std::span<const MessageSummary>)> store;
  std::size_t batch = 300;
};

// Every record fresh (a first sync, or a server side that cannot tell).
FolderWindow window_of_fresh(std::vector<MessageSummary> headers);

inline constexpr std::string_view kFlagFetchItems = "(UID FLAGS)";

inline constexpr std::string_view kHeaderFetchItems =
    "(UID FLAGS RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE CONTENT-TYPE MESSAGE-ID "
    "IN-REPLY-TO "
    "REFERENCES)])";

// Servers refuse command lines beyond 64 KiB (Dovecot does); UID sets are cut well below.
inline constexpr std::size_t kMaxUidSetChars = 32 * 1024;

// "7,3,7": decimal, in the given order, duplicates kept. The list must not be empty.
std::string join_uids(std::span<const uint32_t> uids);
// Consecutive pieces of the list whose join_uids is at most max_chars long.
std::vector<std::span<const uint32_t>> uid_chunks(std::span<const uint32_t> uids, std::size_t max_chars = kMaxUidSetChars);
// join_uids of consecutive pieces of the list, each at most kMaxUidSetChars long.
std::vector<std::string> uid_set_chunks(std::span<const uint32_t> uids, std::size_t max_chars = kMaxUidSetChars);

// A text as a quoted string for SEARCH criteria: control characters become spaces,
// backslash and double quote are escaped.
std::string quote_search_text(std::string_view text);
// "2024-03-05" (a time after the day is ignored) -> "05-Mar-2024"; none for another shape.
std::optional<std::string> imap_date_from_iso(std::string_view iso);
// The calendar day `days` × 86400 s before `now`, in the IMAP date form.
std::string imap_date_days_before(UtcTime now, uint32_t days);
// The first white-space separated token without its angle brackets; none when nothing is left.
std::optional<std::string> thread_root_id(std::string_view value);
// Trimmed, then every leading and trailing "<" and ">" removed.
std::string bare_message_id(std::string_view value);

// A Date value as YYYY-MM-DDTHH:MM:SS+00:00, exactly as mail_date_rfc3339 reads it; empty
// when it cannot be read.
std::string header_date_rfc3339(std::string_view value);
// An INTERNALDATE ("17-Jul-1996 02:44:25 -0700") in the same form; empty when it does not read.
std::string internal_date_rfc3339(std::string_view value);

// The returned header section (RFC822.HEADER or BODY[HEADER…]) of a FETCH record.
std::optional<std::string_view> header_section(const imap::FetchRecord& record);
// The sender of a From value as parse_from_value reads it, each distinct value read once:
// the senders of one folder repeat, and reading an address is most of a header's cost.
class SenderMemo {
 public:
  const FromAddress& read(std::string_view raw);

 private:
  // Looked up by the raw value itself: a copy of it as the key cost an allocation for
  // every header of the folder, though only each distinct sender needs one.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, FromAddress, Hash, std::equal_to<>> seen_;
};

// One record of a header FETCH reply as a summary; never fails.
MessageSummary summary_from_fetch(const imap::FetchRecord& record, std::string_view account_id, std::string_view folder);
// The same, for one of many records of a folder.
MessageSummary summary_from_fetch(const imap::FetchRecord& record, std::string_view account_id, std::string_view folder,
                                  SenderMemo& senders);
// Newest date first (text order), then higher UID; empty dates last.
void sort_headers(std::vector<MessageSummary>& records);

// The sequence set of the newest `limit` of `exists` messages ("151:250").
std::string newest_sequence_set(uint32_t exists, uint32_t limit);

// SELECT the folder and read its headers on an open session (no LOGOUT); each record is
// read into its summary as it arrives. `fetched`, when given, runs once the server's FETCH
// replies are all in, before the summaries are sorted (only when the folder holds
// messages and the limit is not 0).
Result<std::vector<MessageSummary>> session_sync_headers(imap::ImapSession& session, std::string_view account_id,
                                                         std::string_view folder, uint32_t limit, uint32_t days,
                                                         UtcTime now, const std::function<void()>& fetched = {});
// The same window, told what the cache holds: the flags of the window first, then the
// headers of the UIDs not in `cached`. An empty or untrusted `cached` reads as above.
// `qresync`: the session has QRESYNC enabled (session_enable_qresync). `sink`, when given,
// takes the summaries as they are read when the cache holds none of the folder under
// another UIDVALIDITY than the server's (FolderWindow::fresh_stored then says so).
Result<FolderWindow> session_resync_headers(imap::ImapSession& session, std::string_view account_id,
                                            std::string_view folder, uint32_t limit, uint32_t days, UtcTime now,
                                            const CachedFolder& cached, const std::function<void()>& fetched = {},
                                            bool qresync = false, const FreshRowsSink* sink = nullptr);
// Asks for QRESYNC (RFC 7162) when the server offers it: answers whether it is now enabled.
// A server without it costs one CAPABILITY.
Result<bool> session_enable_qresync(imap::ImapSession& session);
// session_resync_headers over the lease, QRESYNC asked for first unless the session was
// asked already (SessionKnows::qresync, ENABLE being a command before any SELECT). The
// lease then knows the folder selected and the sizes of the fresh messages.
Result<FolderWindow> lease_resync_headers(SessionLease& lease, std::string_view folder, uint32_t limit, uint32_t days,
                                          const CachedFolder& cached, const FreshRowsSink* sink = nullptr);

}  // namespace tarvion
