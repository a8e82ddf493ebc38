// The header cache (table `messages`): what a header sync brought, local changes that
// mirror the server, and the newest-first lists. Every operation takes the store's lock
// (a list or a read of UIDs: the lists' lock, so it never waits for a write) for its own
// statements only and returns the first SQLite error as Db. Removing headers always
// removes the matching cached bodies too, by the same condition (the tables have no
// foreign keys).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "store/db.hpp"
#include "store/message_summary.hpp"
#include "store/store.hpp"

namespace tarvion {

// The 14 columns account_id, folder, uid, subject, from_name, from_email, date, seen,
// flagged, snippet, size, has_attachments, message_id, thread_id.
Result<MessageSummary> message_summary_from_row(const db::Statement& st);
// Those columns, in that order (and internal_date after them), for a statement it reads.
const char* message_summary_columns();
// The largest rowid of `messages`, 0 when it is empty: where the rows a filler has not
// reached begin.
Result<int64_t> largest_message_rowid(db::Connection& c);
// The 12 columns from uid on; account_id and folder are the given ones.
Result<MessageSummary> folder_summary_from_row(const db::Statement& st, std::string_view account_id,
                                               std::string_view folder);

// One sync batch of one folder, in one transaction: new messages are inserted whole; a
// cached one keeps what it first stored except seen and flagged, and message_id and
// thread_id when the new ones are not empty. The first failure leaves none of the batch.
// The records' own account_id and folder are not used. A sync's `watch` puts back the flags
// the user set since it began (FlagMarks).
Status upsert_headers(const Store& store, std::string_view account_id, std::string_view folder,
                      std::span<const MessageSummary> headers, const Store::FlagWatch* watch = nullptr);

// After a sync of one folder: removes the cached messages the server no longer listed.
// `complete` says the sync saw the whole folder; otherwise only vanished UIDs at or above
// the lowest listed one are removed. An empty list removes the whole folder.
Status reconcile_folder(const Store& store, std::string_view account_id, std::string_view folder,
                        std::span<const uint32_t> server_uids, bool complete);
// Removes the cached messages (and bodies) at or above `from_uid` that the server did not
// list: the sync asked about every UID from there on. Nothing listed removes them all.
Status drop_unlisted(const Store& store, std::string_view account_id, std::string_view folder,
                     std::span<const uint32_t> server_uids, uint32_t from_uid);
// Keeps the folder's UIDVALIDITY (0 does nothing). When a different one was kept, the
// folder's cached rows and bodies (and with them their search-index entries) are dropped
// first (delete_folder_local); answers whether they were.
Result<bool> keep_uid_validity(const Store& store, std::string_view account_id, std::string_view folder,
                               uint32_t uid_validity);
// After the folder was emptied on the server.
Status delete_folder_local(const Store& store, std::string_view account_id, std::string_view folder);
// After the messages were moved away or deleted on the server; an empty list is a no-op.
Status delete_uids(const Store& store, std::string_view account_id, std::string_view folder,
                   std::span<const uint32_t> uids);
// Sets `flagged` when flag is exactly "flagged", `seen` for any other text; an empty
// list is a no-op.
Status set_flag_for_uids(const Store& store, std::string_view account_id, std::string_view folder,
                         std::span<const uint32_t> uids, std::string_view flag, bool value);
Status set_seen_local(const Store& store, std::string_view account_id, std::string_view folder, uint32_t uid,
                      bool seen);
// Marks the cached header seen and answers the sender address it holds, in the one
// statement; nullopt when the message has no cached header.
Result<std::optional<std::string>> mark_seen_local(const Store& store, std::string_view account_id,
                                                   std::string_view folder, uint32_t uid);

// The flags of one cached message as the server has them now.
struct CachedFlags {
  uint32_t uid = 0;
  bool seen = false;
  bool flagged = false;
};
// Writes the flags of messages already cached, in one transaction; a UID the cache does not
// hold is passed over (its header comes with a later sync), an unchanged row not written.
// The flags the user set since the sync's `watch` began stay (FlagMarks).
Status update_flags(const Store& store, std::string_view account_id, std::string_view folder,
                    std::span<const CachedFlags> flags, const Store::FlagWatch* watch = nullptr);
// The UIDVALIDITY the folder's rows were fetched under (keep_uid_validity), 0 when none is kept.
Result<uint32_t> kept_uid_validity(const Store& store, std::string_view account_id, std::string_view folder);

// The lowest UID the cache holds of a folder, none when it holds no row of it.
Result<std::optional<uint32_t>> lowest_cached_uid(const Store& store, std::string_view account_id,
                                                  std::string_view folder);

// A row of a folder's list by its date text and UID, where a page starts: the list's last
// row for the page below it, its first for the page above.
struct ListCursor {
  std::string date;
  uint32_t uid = 0;
  friend bool operator==(const ListCursor&, const ListCursor&) = default;
};

// Which way a page of a list is read from where it starts: towards older rows (the rows
// below a row, or without one the list's first page) or towards newer ones (the rows above a
// row, the page before the first one held, or without one the list's last page). Either way
// the page is answered in the list's order, newest first.
enum class Towards { older, newer };
template <class Cursor>
struct ListPage {
  Towards towards = Towards::older;
  std::optional<Cursor> from;  // the row the page lies next to; none: the end it reads away from
};

// One folder, newest first (date text descending, then UID descending): its first `limit`
// rows, or with `after` the `limit` rows that follow that row. A page is read from the
// folder's index by a range below the cursor, so it costs the same anywhere in the folder.
Result<std::vector<MessageSummary>> folder_messages(const Store& store, std::string_view account_id,
                                                    std::string_view folder, uint32_t limit,
                                                    const std::optional<ListCursor>& after = std::nullopt);
// Any page of it, from either end or either side of a row. A page towards newer rows is read
// up the same index by the range above its row (or from the oldest end) and turned round, so
// the folder's last page costs what its first one does.
Result<std::vector<MessageSummary>> folder_page(const Store& store, std::string_view account_id,
                                                std::string_view folder, uint32_t limit,
                                                const ListPage<ListCursor>& page);
// Its statement: the first page, or (`from_row`) the page next to ?4 (date) and ?5 (uid),
// towards older rows or newer ones (those read oldest first); the page size is ?3.
std::string folder_messages_statement(bool from_row, Towards towards = Towards::older);
// What a row of a folder's list tells of its thread in that folder, the rows of one
// thread_id there (a row without one is a thread alone): whether it is the thread's newest
// row as the list orders them, and for the newest how many rows the thread has and whether
// any of them is unread (0 and false on the others). A list that holds only some of the
// folder's rows shows each thread once, at its newest row, without holding the rest.
struct ThreadFacts {
  bool newest = true;
  uint32_t count = 1;
  bool unseen = false;
  friend bool operator==(const ThreadFacts&, const ThreadFacts&) = default;
};
struct ThreadedRow {
  MessageSummary m;
  ThreadFacts thread;
};
// The page folder_page answers, each row with its thread's facts (thread_rows.hpp): per
// thread of the page a seek of its entries, a range of them for the count, and one scan of
// the rows not filled yet for the page.
Result<std::vector<ThreadedRow>> folder_page_threads(const Store& store, std::string_view account_id,
                                                     std::string_view folder, uint32_t limit,
                                                     const ListPage<ListCursor>& page);
// Rows of the folder already read (a sync's answer), each with its thread's facts as the
// store has them now, read as a page's are: a list of thread rows fed by a sync shows the
// count and unread mark of members the sync did not bring.
Result<std::vector<ThreadedRow>> folder_rows_threads(const Store& store, std::string_view account_id,
                                                     std::string_view folder, std::span<const MessageSummary> rows);
// Every row of a thread in the folder, newest first: what a list that holds only each
// thread's newest row acts on when it acts on the whole thread.
Result<std::vector<MessageSummary>> folder_thread_members(const Store& store, std::string_view account_id,
                                                          std::string_view folder, std::string_view thread_id);
// How many rows the folder's list holds: every row its pages walk through, read on a short
// read's connection.
Result<uint64_t> folder_message_count(const Store& store, std::string_view account_id, std::string_view folder);
// The UIDs of a folder's `limit` newest rows (as folder_messages orders them), newest
// first; read from the folder index alone, a few thousand rows per hold of the lock.
Result<std::vector<uint32_t>> newest_uids(const Store& store, std::string_view account_id, std::string_view folder,
                                          uint32_t limit);
// Its statement: the first page, or (`after`) the page below ?4 (date) and ?5 (uid); the
// page size is ?3.
std::string newest_uids_statement(bool after);
// The one cached row of (account, folder, uid), however old, or none.
Result<std::optional<MessageSummary>> cached_message(const Store& store, std::string_view account_id,
                                                    std::string_view folder, uint32_t uid);
// A row of all inboxes where a page starts: its date text, account and UID (a UID alone
// names a message of one account).
struct InboxCursor {
  std::string date;
  std::string account_id;
  uint32_t uid = 0;
};

// Across all accounts, newest first: the INBOX rows (ties by account, then UID, descending),
// or with flagged_only the starred rows of every folder (equal dates in no fixed order).
// With `after` (the inboxes only) the `limit` rows below that row, read by a range of the
// inboxes' index.
Result<std::vector<MessageSummary>> inbox_or_flagged_messages(const Store& store, uint32_t limit, bool flagged_only,
                                                              const std::optional<InboxCursor>& after = std::nullopt);
// Any page of all inboxes, from either end or either side of a row, as folder_page reads a
// folder's.
Result<std::vector<MessageSummary>> inbox_page(const Store& store, uint32_t limit, const ListPage<InboxCursor>& page);
// Its statement (the limit as ?1, a cursor as ?2 date, ?3 account, ?4 uid; the inboxes' page
// towards older or newer rows), for checking the plan SQLite makes of it.
std::string inbox_or_flagged_statement(bool flagged_only, bool from_row = false, Towards towards = Towards::older);

}  // namespace tarvion
