// The user's mail rules: flag, mark read, archive, trash or move unread messages whose
// subject or sender contains a text. The server is changed first and the cache follows
// only after the server step worked; a failing action costs only that action and leaves
// an error text naming the account and the rule.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "guard/pass_failure.hpp"
#include "store/accounts.hpp"
#include "mail/mail_server.hpp"
#include "store/message_summary.hpp"
#include "profile/profile.hpp"
#include "profile/profile_lists.hpp"
#include "store/store.hpp"

namespace tarvion {

struct RulesOutcome {
  uint32_t done = 0;                // actions carried out
  std::vector<PassFailure> errors;  // each where "účet {account}, pravidlo „{rule}“"
};

// Whether an active rule's needle is in the message's subject, its sender ("name
// address"), or either, by `field`; case-blind, diacritics count.
bool rule_matches(const Rule& rule, const MessageSummary& m);

// The raw name of the folder a moving action ("trash", "archive", "move:NAME") goes to.
// `folders` is the run's folder list: fetched here when still empty, then reused.
Result<std::string> rule_target_folder(MailServer& server, const Account& account, std::vector<FolderInfo>& folders,
                                       std::string_view action);

// Runs the active rules over the unread rows, in order; never fails as a whole.
RulesOutcome apply_rules(const Store& store, const Account& account, std::span<const MessageSummary> rows,
                         std::span<const Rule> rules, MailServer& server);

// The frame of the on-demand passes: loads the profile and the accounts, then hands each
// account, in the store's order, with its newest 5000 cached INBOX rows to `each`. A
// failing load is the answer.
Status for_each_cached_inbox(
    const Store& store, const std::function<void(const Profile&, const Account&, const std::vector<MessageSummary>&)>& each);
// The on-demand run over the newest 5000 cached INBOX rows of every account: the number of
// actions carried out, or, when none was and some failed, their texts under the first one's row.
Result<uint64_t> rules_apply_now(const Store& store, MailServer& server);

// The same against the account's IMAP server.
Result<std::string> rule_target_folder(const Account& account, std::vector<FolderInfo>& folders,
                                       std::string_view action);
RulesOutcome apply_rules(const Store& store, const Account& account, std::span<const MessageSummary> rows,
                         std::span<const Rule> rules);
Result<uint64_t> rules_apply_now(const Store& store);

}  // namespace tarvion
