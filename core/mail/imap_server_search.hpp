// Searching an account's folders on its server: one UID SEARCH per folder with the same
// criteria, then the headers of the newest hits. Nothing is stored.
//
// Design notes.
// - One session per account: the folders are listed and then selected one after another
//   on that one connection (the account's kept one, mail/imap_mail_server.hpp). A provider that sees one
//   login per folder (dozens at once) throttles or locks the account. When a folder
//   breaks the connection itself (not a NO or BAD answer), the next folder gets a new
//   one; when logging in fails, the account's remaining folders are given up, as each of
//   them would fail the same way.
// - The criteria are fixed words and atoms of our own (UNSEEN, FROM, TEXT, SINCE 05-Mar-2024)
//   and the user's texts, which always travel as IMAP strings (quoted, or literals when
//   they hold 8-bit bytes) and never become part of the command text. Control characters
//   in them become spaces; a line break is refused before any server is asked.
// - Criteria holding non-ASCII text are sent with CHARSET UTF-8; a server that refuses
//   that command gets the same criteria once more without it, and the answer says so
//   (the server then compares the words as it sees fit, which the user should know).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "mail/session_lease.hpp"
#include "store/accounts.hpp"
#include "store/message_summary.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion {

inline constexpr size_t kServerSearchFolderRows = 100;   // newest hits fetched per folder
inline constexpr size_t kServerSearchAccountRows = 400;  // no further folder once reached

// One piece of the criteria: our own text, or a user's text sent as an IMAP string.
struct SearchPart {
  std::string text;
  bool user_text = false;
  bool operator==(const SearchPart&) const = default;
};
using SearchCriteria = std::vector<SearchPart>;

// The criteria in order: UNSEEN, FROM sender (trimmed), TEXT word for each word, SINCE and
// BEFORE of the days that convert; parts are joined by single spaces when sent.
SearchCriteria server_search_criteria(bool unread, const std::optional<std::string>& sender,
                                      const std::vector<std::string>& words,
                                      const std::optional<std::string>& first_day,
                                      const std::optional<std::string>& last_day);
// True when a user's text holds a CR or LF (refused: it could end the command line).
bool criteria_have_line_break(const SearchCriteria& c);
// The criteria as one text, the user's texts quoted by quote_search_text.
std::string criteria_text(const SearchCriteria& c);

// The rows found in one account, and whether its server refused CHARSET UTF-8 so that
// some folder was searched without it.
struct AccountSearch {
  std::vector<MessageSummary> rows;
  bool without_charset = false;
};

// SELECT the folder, search it (CHARSET UTF-8 first for non-ASCII criteria), fetch the
// headers of the highest 100 UIDs and answer their rows, newest first (then higher UID).
// `without_charset`, when given, is set when the server refused the charset.
Result<std::vector<MessageSummary>> session_search_folder(imap::ImapSession& s, std::string_view account_id,
                                                          std::string_view folder, const SearchCriteria& c,
                                                          bool* without_charset = nullptr);

// The folders of the lease's account in rank order, each searched until the account has
// 400 rows; a failing folder adds nothing. A connection a folder broke is replaced by
// `again` for the next one (the lease is then that session). Fails only when the folder
// list cannot be had.
Result<AccountSearch> session_search_account(SessionLease& lease, const std::function<Result<SessionLease>()>& again,
                                             const SearchCriteria& c);

}  // namespace tarvion
