/*
 * Carries the user's rules from the profile through to changes on the mail server and in the local
 * store. rules_apply_now walks the accounts with for_each_cached_inbox and sums what apply_rules
 * returns for each; apply_rules picks the matching rows and carry_out performs one action on one
 * message. A moving action first gets its folder from rule_target_folder, which fills a folder
 * list shared by one apply_rules call. Failures are collected beside the count, so a failed action
 * does not end the run. The overloads without a server use an ImapMailServer of their own.
 */
#include "guard/rules.hpp"

#include "base/ascii.hpp"
#include "mail/folder_namespace.hpp"
#include "mail/imap_mail_server.hpp"
#include "profile/profile_store.hpp"
#include "store/store_messages.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

namespace {

constexpr std::string_view kMovePrefix = "move:";
constexpr uint32_t kCachedInboxRows = 5000;

bool moving_action(std::string_view action) {
  return action == "trash" || action == "archive" || action.starts_with(kMovePrefix);
}

// The separator between the levels of the user's own folders, as the server listed them.
std::string own_separator(const std::vector<FolderInfo>& folders) {
  for (const FolderInfo& f : folders)
    if (f.space == kPersonalSpace && !f.delimiter.empty()) return f.delimiter;
  // With this fallback, with_separator leaves a typed path as it is.
  return "/";
}

// A folder path typed with "/" between its levels, in the server's own separator.
std::string with_separator(std::string_view typed, std::string_view separator) {
  // With "." as the separator, "Work/Bills" becomes "Work.Bills"; a "." the user typed is kept as
  // a plain character.
  std::string out;
  for (char c : typed) {
    if (c == '/') out += separator;
    else out += c;
  }
  return out;
}

// The last non-empty piece of a display name split at "/" and ".".
std::string_view last_piece(std::string_view display) {
  size_t end = display.size();
  while (end > 0) {
    size_t start = display.find_last_of("/.", end - 1);
    size_t from = start == std::string_view::npos ? 0 : start + 1;
    // An empty piece means a separator at the end, so the search goes on before it: "Work/Bills/"
    // first yields nothing after its last "/", then "Bills". A name made only of separators ends
    // with an empty result.
    if (from < end) return display.substr(from, end - from);
    if (start == std::string_view::npos) break;
    end = start;
  }
  return {};
}

PassFailure rule_error(const Account& account, const Rule& rule, CoreError error) {
  return {std::move(error), "účet " + account.email + ", pravidlo \u201E" + rule.name + "\u201C"};
}

// One action on one message; the error of the first failing step, or nothing.
Status carry_out(const Store& store, const Account& account, const MessageSummary& m, std::string_view action,
                 MailServer& server, std::vector<FolderInfo>& folders) {
  // The store calls take a list of UIDs, here a list of one.
  const uint32_t uid[] = {m.uid};
  if (action == "flag") {
    if (auto s = server.set_flagged(account, m.folder, m.uid, true); !s) return s;
    return set_flag_for_uids(store, account.id, m.folder, uid, "flagged", true);
  }
  if (action == "mark_read") {
    if (auto s = server.set_seen(account, m.folder, m.uid, true); !s) return s;
    return set_flag_for_uids(store, account.id, m.folder, uid, "seen", true);
  }
  if (moving_action(action)) {
    auto target = rule_target_folder(server, account, folders, action);
    if (!target) return fail(std::move(target.error()));
    if (auto s = server.move_message(account, m.folder, m.uid, *target); !s) return s;
    // The cached row goes because the message has left this folder; a moved message gets a new UID
    // in its target.
    return delete_uids(store, account.id, m.folder, uid);
  }
  return {};
}

}  // namespace

bool rule_matches(const Rule& rule, const MessageSummary& m) {
  std::string needle = lower_full(trim_white(rule.contains));
  // Only the texts the rule looks at are lowered: the rules see every new message of a sync.
  auto in_subject = [&] { return lower_full(m.subject).find(needle) != std::string::npos; };
  auto in_sender = [&] { return lower_full(m.from_name + " " + m.from_email).find(needle) != std::string::npos; };
  if (rule.field == "subject") return in_subject();
  if (rule.field == "from") return in_sender();
  // Any other field value means subject or sender, and the sender is lowered only when the subject
  // does not match.
  return in_subject() || in_sender();
}

Result<std::string> rule_target_folder(MailServer& server, const Account& account, std::vector<FolderInfo>& folders,
                                       std::string_view action) {
  // A rule that names no folder is known without asking the server.
  std::string_view rest = action;
  while (rest.starts_with(kMovePrefix)) rest.remove_prefix(kMovePrefix.size());
  // The prefix is stripped as often as it repeats, so "move:move:Bills" gives "Bills", while
  // "move:" followed by blanks leaves nothing and fails here. "trash" and "archive" pass through
  // unchanged.
  std::string_view typed = trim_white(rest);
  if (typed.empty()) return fail(filled_error(CoreErrorKind::Other, ErrorId::RuleNoTarget));
  // The list belongs to the caller and must be of the same account; it is assigned only after a
  // successful listing, so a failed one is tried again at the next moving action.
  if (folders.empty()) {
    auto listed = server.list_folders(account);
    if (!listed) return fail(std::move(listed.error()));
    folders = std::move(*listed);
  }
  if (action == "trash") {
    if (const FolderInfo* f = folder_with_role(folders, "Trash")) return f->name;
    return fail(filled_error(CoreErrorKind::Other, ErrorId::NoTrash, {account.email}));
  }
  if (action == "archive") {
    // A server without an Archive folder may still have one with the role All, which then serves
    // instead; trash has no such substitute.
    const FolderInfo* f = folder_with_role(folders, "Archive");
    if (!f) f = folder_with_role(folders, "All");
    if (f) return f->name;
    return fail(filled_error(CoreErrorKind::Other, ErrorId::NoArchive, {account.email}));
  }
  const std::string wanted = with_separator(typed, own_separator(folders));
  const std::string_view target = wanted;
  for (const FolderInfo& f : folders) {
    // Never another user's or a shared folder: a rule files the user's own mail.
    if (f.space != kPersonalSpace) continue;
    // The typed name may be the raw name, the display name or just the last level of it, so
    // "bills" finds "Work/Bills". The first hit in list order wins, and the raw name is returned,
    // since that is what the server calls take.
    if (equals_ci(target, f.name) || equals_ci(target, f.display) || equals_ci(target, last_piece(f.display)))
      return f.name;
  }
  // No personal folder fits, so the folder is created under the path already written with the
  // server's separator.
  return server.create_folder(account, target);
}

RulesOutcome apply_rules(const Store& store, const Account& account, std::span<const MessageSummary> rows,
                         std::span<const Rule> rules, MailServer& server) {
  RulesOutcome out;
  std::vector<const Rule*> active;
  for (const Rule& r : rules)
    if (rule_active(r)) active.push_back(&r);
  if (active.empty()) return out;

  // One list for all rows: the first moving action fetches it and later ones reuse it.
  std::vector<FolderInfo> folders;
  for (const MessageSummary& m : rows) {
    // This reads the row as it was loaded, so a rule that marks the message read does not keep
    // later rules from acting on it.
    if (m.seen) continue;
    for (const Rule* rule : active) {
      if (!rule_matches(*rule, m)) continue;
      auto done = carry_out(store, account, m, rule->action, server, folders);
      // Actions are counted, not messages: a message both flagged and moved adds 2.
      if (done)
        ++out.done;
      else
        out.errors.push_back(rule_error(account, *rule, std::move(done.error())));
      // A moving action is the last one for its message even when it failed; after a successful
      // move, the row's folder and UID no longer point at the message.
      if (moving_action(rule->action)) break;
    }
  }
  return out;
}

Status for_each_cached_inbox(
    const Store& store, const std::function<void(const Profile&, const Account&, const std::vector<MessageSummary>&)>& each) {
  auto profile = load_profile(store);
  if (!profile) return fail(std::move(profile.error()));
  auto accounts = account_list(store);
  if (!accounts) return fail(std::move(accounts.error()));
  for (const Account& a : *accounts) {
    // Rows are loaded one account at a time, so when a read fails, the accounts before it have
    // already been handed to `each`.
    auto rows = folder_messages(store, a.id, "INBOX", kCachedInboxRows);
    if (!rows) return fail(std::move(rows.error()));
    each(*profile, a, *rows);
  }
  return {};
}

Result<uint64_t> rules_apply_now(const Store& store, MailServer& server) {
  uint64_t total = 0;
  std::vector<PassFailure> errors;
  auto ran = for_each_cached_inbox(store, [&](const Profile& p, const Account& a, const std::vector<MessageSummary>& rows) {
    RulesOutcome r = apply_rules(store, a, rows, p.rules, server);
    total += r.done;
    errors.insert(errors.end(), r.errors.begin(), r.errors.end());
  });
  // A failed load takes precedence over the total and the errors gathered so far.
  if (!ran) return fail(std::move(ran.error()));
  return total_or_errors(total, errors);
}

Result<std::string> rule_target_folder(const Account& account, std::vector<FolderInfo>& folders,
                                       std::string_view action) {
  ImapMailServer server;
  return rule_target_folder(server, account, folders, action);
}

RulesOutcome apply_rules(const Store& store, const Account& account, std::span<const MessageSummary> rows,
                         std::span<const Rule> rules) {
  ImapMailServer server;
  return apply_rules(store, account, rows, rules, server);
}

Result<uint64_t> rules_apply_now(const Store& store) {
  // One server object serves the run across all accounts.
  ImapMailServer server;
  return rules_apply_now(store, server);
}

}  // namespace tarvion
