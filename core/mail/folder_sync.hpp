// Folder synchronisation: the headers of a folder from the server into the header cache,
// the vanished ones out, new inbox mail through the spam pass and the rules; across all
// accounts' inboxes also the body prefetch of recent mail with attachments.
//
// The server is told what the cache holds (its UIDVALIDITY and UIDs), so a message already
// cached costs only its flags: only new mail brings its header block.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "mail/mailbox_ops.hpp"
#include "mail/new_mail_pass.hpp"
#include "store/message_summary.hpp"
#include "store/store.hpp"

namespace tarvion {

inline constexpr uint32_t kDefaultPageSize = 100;
inline constexpr uint32_t kKnownUidRows = 100000;
inline constexpr uint32_t kDaysWithoutProfile = 90;
inline constexpr int kPrefetchMaxBodies = 12;

// Headers asked of the server by one folder's sync: the limit, but at least 1000 without
// a date window and 1500 with one.
uint32_t folder_header_cap(std::optional<uint32_t> limit, uint32_t days);
// Per inbox across accounts: the page itself without a date window, else at least 600.
uint32_t inbox_header_cap(uint32_t page, uint32_t days);
// Twice the page, held to the 32-bit range.
uint32_t all_inboxes_rows(uint32_t page);

// The UIDs of the cached INBOX rows of an account.
Result<std::set<uint32_t>> collect_uid_set(const Store& store, std::string_view account_id);

// A folder synced and its rows read, with the new-mail pass of an INBOX left to run: the
// answer goes out first, and the pass (holding the account's sync turn) follows.
struct SyncedFolder {
  std::vector<MessageSummary> rows;
  std::optional<NewMailPass> pass;
  // The page is every row the pass holds (a first sync's whole window), not `rows`.
  bool rows_of_pass = false;
  // The page the sync answers with (the pass reads its rows, never changes them).
  std::span<const MessageSummary> page() const {
    return rows_of_pass ? pass->rows() : std::span<const MessageSummary>(rows);
  }
};
Result<SyncedFolder> sync_folder_first(const Store& store, const MailboxOps& ops, std::string_view account_id,
                                       std::string_view folder, std::optional<uint32_t> limit);

// The same with the pass run before the rows are read.
Result<std::vector<MessageSummary>> sync_folder(const Store& store, const MailboxOps& ops, std::string_view account_id,
                                                std::string_view folder, std::optional<uint32_t> limit);
// An account whose inbox could not be synced, and why (its Slovak text).
struct AccountFailure {
  std::string account_id;
  std::string email;
  std::string chyba;
  ErrorId kind = ErrorId::Failed;  // what the front end decides on, as beside a failed call's text
};

// Every inbox synced, then the cached INBOX rows across accounts, read before any
// account's new-mail pass runs; the passes are left to run after the answer, in account
// order. An account that fails (its server, or a sync of it still running) is passed over
// and listed in `failures`.
struct InboxesSync {
  std::vector<MessageSummary> rows;
  std::vector<AccountFailure> failures;
};
struct InboxesSyncFirst {
  InboxesSync sync;
  std::vector<NewMailPass> passes;
};
Result<InboxesSyncFirst> sync_all_inboxes_first(const Store& store, const MailboxOps& ops,
                                                std::optional<uint32_t> limit);

// Fetches (peeking) and caches the bodies of the newest rows with attachments from the
// last `window_days` (0 counts as 1), at most 12; rows already cached, missing accounts
// and failed fetches are skipped. Only a database failure is returned.
Status prefetch_bodies(const Store& store, const MailboxOps& ops, std::span<const MessageSummary> rows,
                       uint32_t window_days);

}  // namespace tarvion
