// The spam pass over new inbox mail: the user's spam rules, then the risk score for recent
// unread mail; spam moves on the server to the account's junk folder and leaves the cache.
// The remaining new mail then goes through the mail rules. The pass also keeps the list
// of addresses the user has written to fresh (at most once a day per account, from the
// Sent folder), because a known sender lowers the score. Diagnostics are single lines on
// the standard error stream.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "guard/pass_failure.hpp"
#include "store/accounts.hpp"
#include "mail/mail_server.hpp"
#include "store/message_summary.hpp"
#include "profile/profile_settings.hpp"
#include "store/store.hpp"
#include "base/time_util.hpp"

namespace tarvion {

struct SpamPassOutcome {
  std::vector<uint32_t> moved;      // to the junk folder: rule finds in row order, then score finds
  std::vector<PassFailure> errors;  // each also a line of the standard error stream
};

// The rows whose UID the cache did not hold before the sync, in the given order; all of
// them after a first sync (empty set).
std::vector<MessageSummary> new_inbox_headers(std::span<const MessageSummary> rows,
                                              const std::set<uint32_t>& cached_before);

// "@domain" matches that domain and its subdomains; any other value one exact address.
bool sender_matches_rule(std::string_view value, std::string_view sender);

// Whether the Sent folder must be read again, given the stored time of the last reading.
bool written_refresh_due(const std::optional<std::string>& last, UtcTime now);
// Re-reads the recipients of the Sent folder into the written-to addresses when due; every
// failure is silent.
void refresh_written_addresses(const Store& store, const Account& account, MailServer& server);

Result<SpamPassOutcome> apply_spam_rules(const Store& store, const Account& account,
                                         std::span<const MessageSummary> rows, const SpamNastavenie& settings,
                                         MailServer& server);

// After a sync of an inbox: the spam pass, then the mail rules, over the new rows.
void filter_new_mail(const Store& store, const Account& account, std::span<const MessageSummary> rows,
                     const std::set<uint32_t>& cached_before, MailServer& server);

// The on-demand pass over the newest 5000 cached INBOX rows of every account: the number
// of messages moved, or, when none moved and some account failed, the failures under the
// first one's row.
Result<uint64_t> spam_pass_now_task(const Store& store, MailServer& server);

// The same against the account's IMAP server.
Result<std::string> find_junk_folder(const Account& account);
Result<SpamPassOutcome> apply_spam_rules(const Store& store, const Account& account,
                                         std::span<const MessageSummary> rows, const SpamNastavenie& settings);
void filter_new_mail(const Store& store, const Account& account, std::span<const MessageSummary> rows,
                     const std::set<uint32_t>& cached_before);
Result<uint64_t> spam_pass_now_task(const Store& store);
// The command's pass: the same, the number moved or the error.
Result<uint64_t> spam_uplatnit_teraz(const Store& store);

}  // namespace tarvion
