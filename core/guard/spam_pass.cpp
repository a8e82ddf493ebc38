/*
 * Decides which INBOX rows are unwanted in two stages: the user's rules judge by sender and
 * subject alone, and recent unread rows they leave undecided have their bodies fetched and scored.
 * The UIDs found go to the junk folder in one move on the server, then leave the cache. After a
 * sync, the rows that stayed go on to the mail rules; the on-demand pass runs the spam stages
 * alone for each cached inbox. Failures are gathered with the account they belong to, so one
 * account's trouble does not end the pass for the others.
 */
#include "guard/spam_pass.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "guard/ai_ochrana.hpp"
#include "base/ascii.hpp"
#include "store/device_settings.hpp"
#include "mail/imap_mail_server.hpp"
#include "analysis/sprava.hpp"
#include "profile/profile_store.hpp"
#include "mail/recipients.hpp"
#include "guard/rules.hpp"
#include "guard/spam.hpp"
#include "store/store_messages.hpp"
#include "store/store_written_addresses.hpp"
#include "base/time_parse.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

namespace {

// Compared byte for byte with a row's folder, and also used as the folder name on the server and
// in the cache.
constexpr std::string_view kInbox = "INBOX";
// Score only mail that arrived in the last 7 days: by the server's arrival, never by the
// Date header the sender writes (a row cached before the arrival was kept has none).
constexpr int64_t kRecentSeconds = 604800;
// Counts only rows that meet every other condition for scoring, in row order. Rows past the
// fortieth stay unscored in this pass, but the user's rules still apply to them.
constexpr size_t kMaxCandidates = 40;
// 5 MiB: the limit handed to the body fetch, and the most one message counts for when chunks are
// filled.
constexpr uint32_t kSizeLimit = 5242880;
constexpr int64_t kRefreshSeconds = 86400;
// The candidates' bodies come in one fetch, cut where their sizes would pass this bound,
// so that one reply stays small while small mail costs one round trip.
constexpr uint64_t kChunkBytes = 16u << 20;

void diagnostic(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The text names the account and, when given, the step: "účet " with the address, then ", skóre
// spamu" for a failed body fetch.
PassFailure account_error(const Account& account, CoreError e, std::string_view step = {}) {
  std::string where = "účet " + account.email;
  if (!step.empty()) where.append(", ").append(step);
  return {std::move(e), std::move(where)};
}

// One stamp per account id, so reading one account's Sent folder does not put off another's.
std::string written_key(const Account& account) { return "pisane_adresy:" + account.id; }

// What the user's spam rules say about one sender and subject.
enum class RuleVerdict { Allowed, Spam, None };

// The applicable rules of one pass, each value prepared once rather than once per message.
struct PassRules {
  // Views into the values of the user's rules, so the settings must outlive this. The words are
  // owned, because folding makes new strings.
  std::vector<std::string_view> allow, block;
  std::vector<std::string> words;  // folded, none blank
};

PassRules pass_rules(std::span<const SpamPravidlo* const> rules) {
  PassRules out;
  for (const SpamPravidlo* r : rules) {
    // The values are taken over as they stand, while the sender is trimmed and lowered before the
    // comparison, so a value has to be in lower case already to match. A rule of an unknown kind
    // is skipped.
    if (r->druh == "povol") out.allow.push_back(r->hodnota);
    else if (r->druh == "blok") out.block.push_back(r->hodnota);
    else if (r->druh == "slovo") {
      std::string word = fold_diacritics(r->hodnota);
      // An empty word would be found in every subject and send the whole inbox to junk.
      if (!trim_white(word).empty()) out.words.push_back(std::move(word));
    }
  }
  return out;
}

// The sender as sender_matches_rule compares it.
std::string sender_key(std::string_view sender) { return lower_full(trim_white(sender)); }

// `s` must come from sender_key; an empty sender matches no rule. For "@banka.sk" the character
// just before the matching end must be a dot: in "mail.banka.sk" index 13 - 8 - 1 = 4 is one, so
// it matches, while in "mojabanka.sk" index 12 - 8 - 1 = 3 is "a", so it does not.
bool key_matches_rule(std::string_view value, const std::string& s) {
  if (s.empty()) return false;
  if (value.starts_with('@')) {
    std::string_view domain_rule = value.substr(1);
    std::string domain = address_domain(s);
    return domain == domain_rule ||
           (domain.size() > domain_rule.size() && domain.ends_with(domain_rule) &&
            domain[domain.size() - domain_rule.size() - 1] == '.');
  }
  return s == value;
}

// The order is the precedence: an allowed sender wins over a blocking rule and over a forbidden
// word. The sender and the subject are each prepared once, and only when a rule needs them.
RuleVerdict rule_verdict(const PassRules& rules, const MessageSummary& row) {
  if (!rules.allow.empty() || !rules.block.empty()) {
    const std::string sender = sender_key(row.from_email);
    for (std::string_view v : rules.allow)
      if (key_matches_rule(v, sender)) return RuleVerdict::Allowed;
    for (std::string_view v : rules.block)
      if (key_matches_rule(v, sender)) return RuleVerdict::Spam;
  }
  if (rules.words.empty()) return RuleVerdict::None;
  const std::string subject = fold_diacritics(row.subject);
  // A plain substring search on folded text, so a word also matches inside a longer one: "výhra"
  // becomes "vyhra" and is found in "Nevyhral".
  for (const std::string& word : rules.words)
    if (subject.find(word) != std::string::npos) return RuleVerdict::Spam;
  return RuleVerdict::None;
}

// Groups of candidates for one fetch each, in candidate order.
std::vector<std::vector<const MessageSummary*>> fetch_chunks(const std::vector<const MessageSummary*>& candidates) {
  std::vector<std::vector<const MessageSummary*>> chunks;
  uint64_t bytes = 0;
  for (const MessageSummary* row : candidates) {
    uint64_t size = std::min(row->size, kSizeLimit);
    // Three messages of 5 MiB sum to 15728640 bytes and share a chunk; a fourth would make
    // 20971520, over the bound of 16777216, and opens the next one. Since a single message counts
    // for 5 MiB at most, it always fits a fresh chunk, and no chunk is left empty.
    if (chunks.empty() || bytes + size > kChunkBytes) {
      chunks.emplace_back();
      bytes = 0;
    }
    chunks.back().push_back(row);
    bytes += size;
  }
  return chunks;
}

// The candidates whose score reaches the threshold, in the order they were fetched. A
// failed fetch scores none of them and leaves an error line. The bodies come first, while
// the sync's INBOX is still selected; the Sent folder's recipients (`refresh`) are read
// after them and before the verdict stands: a message that reached the threshold is
// judged again once its sender may have become known. Only those keep their body.
std::vector<uint32_t> score_candidates(const Store& store, const Account& account,
                                       const std::vector<const MessageSummary*>& candidates,
                                       const SpamNastavenie& settings, MailServer& server,
                                       const std::function<void()>& refresh, std::vector<PassFailure>& errors) {
  // `row` points into the caller's rows. `detail` is set exactly when the first verdict reached
  // its threshold, which is what allows the later loop to dereference it after its own check.
  struct Scored {
    const MessageSummary* row;
    SpamVerdict verdict;
    std::optional<MessageDetail> detail;  // kept to judge again after the refresh
  };
  std::vector<Scored> scored;
  for (const auto& chunk : fetch_chunks(candidates)) {
    std::vector<uint32_t> uids;
    for (const MessageSummary* row : chunk) uids.push_back(row->uid);
    auto details = server.fetch_details(account, kInbox, uids, kSizeLimit);
    // Scores from earlier chunks are given up as well, but the refresh still runs, so the
    // written-to addresses stay current for the next pass.
    if (!details) {
      errors.push_back(account_error(account, std::move(details.error()), "skóre spamu"));
      refresh();
      return {};
    }
    for (MessageDetail& d : *details) {
      // Replies are matched by UID and not by position, so their order does not matter. One that
      // was not asked for is dropped, and a repeated one is skipped below, so a UID cannot be
      // listed twice for the move.
      auto row = std::find_if(chunk.begin(), chunk.end(), [&](const MessageSummary* r) { return r->uid == d.uid; });
      if (row == chunk.end()) continue;
      bool again = std::any_of(scored.begin(), scored.end(), [&](const Scored& s) { return s.row == *row; });
      if (again) continue;
      SpamVerdict v = spam_verdict(store, settings.prah, (*row)->from_email, d);
      // A score equal to the threshold counts as reached. The threshold is the verdict's own,
      // because the configured number may lie outside 2..20 and then is not the one in force.
      const bool reached = v.skore >= v.prah;
      // `d` is moved from here, so the verdict has to be computed first. Keeping every body would
      // hold up to 40 messages of 5 MiB at once.
      scored.push_back({*row, std::move(v), reached ? std::optional<MessageDetail>(std::move(d)) : std::nullopt});
    }
  }
  refresh();
  std::vector<uint32_t> spam;
  for (Scored& s : scored) {
    // Messages below the threshold need no second look: becoming a known sender can only take
    // points off.
    if (s.verdict.skore < s.verdict.prah) continue;
    s.verdict = spam_verdict(store, settings.prah, s.row->from_email, *s.detail);
    if (s.verdict.skore < s.verdict.prah) continue;
    diagnostic("[spam] " + s.row->from_email + " → Spam (skóre " + std::to_string(s.verdict.skore) +
               "): " + join_texts(s.verdict.dovody, "; "));
    spam.push_back(s.row->uid);
  }
  return spam;
}

}  // namespace

std::vector<MessageSummary> new_inbox_headers(std::span<const MessageSummary> rows,
                                              const std::set<uint32_t>& cached_before) {
  std::vector<MessageSummary> out;
  for (const MessageSummary& m : rows)
    if (!cached_before.contains(m.uid)) out.push_back(m);
  return out;
}

bool sender_matches_rule(std::string_view value, std::string_view sender) {
  return key_matches_rule(value, sender_key(sender));
}

// A missing or unreadable stamp means due. An age of 86399 seconds is not yet due, 86400 is.
bool written_refresh_due(const std::optional<std::string>& last, UtcTime now) {
  if (!last) return true;
  std::optional<int64_t> at = parse_rfc3339_seconds(*last);
  if (!at) return true;
  int64_t age = now.seconds - *at;
  // A stamp from the future (a clock set back) does not hold the refresh off.
  return age < 0 || age >= kRefreshSeconds;
}

// The stamp is written last, so a failed folder list or header fetch leaves the old one and the
// next call tries again. An account without a Sent folder is stamped too, and so is asked only
// once a day.
void refresh_written_addresses(const Store& store, const Account& account, MailServer& server) {
  std::string key = written_key(account);
  auto stored = device_setting_get(store, key);
  if (stored && !written_refresh_due(*stored, utc_now())) return;
  auto folders = server.list_folders(account);
  if (!folders) return;
  std::vector<std::string> addresses;
  if (const FolderInfo* sent = folder_with_role(*folders, "Sent")) {
    auto blocks = server.recipient_headers(account, sent->name);
    if (!blocks) return;
    for (const std::string& block : *blocks)
      for (const std::string& a : recipient_addresses(block)) addresses.push_back(lower_full(a));
    // unique drops only neighbouring repeats, hence the sort; lowering beforehand lets two
    // spellings of one address fall together.
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  }
  (void)remember_written_addresses(store, addresses, "odoslane");
  (void)device_setting_set(store, key, rfc3339_now());
}

// Only a failed search for the junk folder makes the whole result an error. A failed fetch or move
// is reported in `errors`, and after a failed fetch the finds of the user's rules are still moved.
Result<SpamPassOutcome> apply_spam_rules(const Store& store, const Account& account,
                                         std::span<const MessageSummary> rows, const SpamNastavenie& settings,
                                         MailServer& server) {
  UtcTime now = utc_now();
  // The arrival is compared with this as text, which follows time only while both are written in
  // the same form and offset.
  std::string cutoff = rfc3339(UtcTime{now.seconds - kRecentSeconds, now.nanos}).value_or("");
  std::vector<const SpamPravidlo*> applicable;
  for (const SpamPravidlo& r : settings.pravidla)
    if (r.ucet.empty() || equals_ci(r.ucet, account.email)) applicable.push_back(&r);

  const PassRules prepared = pass_rules(applicable);

  std::vector<uint32_t> spam;
  std::vector<const MessageSummary*> candidates;
  for (const MessageSummary& row : rows) {
    if (row.folder != kInbox) continue;
    RuleVerdict v = rule_verdict(prepared, row);
    if (v == RuleVerdict::Allowed) continue;
    // The user's rules move read and old mail too; the conditions on age, unread state and the
    // `skore` switch limit scoring alone.
    if (v == RuleVerdict::Spam) {
      spam.push_back(row.uid);
    } else if (settings.skore && !row.seen && !row.internal_date.empty() && row.internal_date >= cutoff &&
               candidates.size() < kMaxCandidates) {
      candidates.push_back(&row);
    }
  }

  SpamPassOutcome out;
  if (!candidates.empty()) {
    // Handed over as a callback so that the scoring picks the moment. Without candidates it is not
    // called, and the Sent folder is left alone.
    const auto refresh = [&] { refresh_written_addresses(store, account, server); };
    for (uint32_t uid : score_candidates(store, account, candidates, settings, server, refresh, out.errors))
      spam.push_back(uid);
  }
  if (spam.empty()) return out;

  auto junk = find_junk_folder(server, account);
  if (!junk) return fail(junk.error());
  Status moved = server.move_messages(account, kInbox, spam, *junk);
  // The cache is cleaned only after the server has moved the messages.
  if (moved) moved = delete_uids(store, account.id, kInbox, spam);
  if (!moved) {
    out.errors.push_back(account_error(account, std::move(moved.error())));
    return out;
  }
  out.moved = std::move(spam);
  return out;
}

// Without a readable profile nothing is filtered. `fresh` is a copy, so that moved rows can be
// taken out before the mail rules see them.
void filter_new_mail(const Store& store, const Account& account, std::span<const MessageSummary> rows,
                     const std::set<uint32_t>& cached_before, MailServer& server) {
  auto profile = load_profile(store);
  if (!profile) return;
  std::vector<MessageSummary> fresh = new_inbox_headers(rows, cached_before);
  if (fresh.empty()) return;

  auto spam = apply_spam_rules(store, account, fresh, profile->spam, server);
  if (spam) {
    for (const PassFailure& f : spam->errors) diagnostic("[spam] " + pass_failure_text(f));
    // The mail rules work on INBOX, where these UIDs no longer are. When the spam pass fails as a
    // whole, no row is taken out and the mail rules still get them all.
    std::erase_if(fresh, [&](const MessageSummary& m) {
      return std::find(spam->moved.begin(), spam->moved.end(), m.uid) != spam->moved.end();
    });
  } else {
    diagnostic("[spam] " + pass_failure_text(account_error(account, std::move(spam.error()))));
  }

  bool any_enabled = std::any_of(profile->rules.begin(), profile->rules.end(), [](const Rule& r) { return r.enabled; });
  if (!any_enabled || fresh.empty()) return;
  RulesOutcome ruled = apply_rules(store, account, fresh, profile->rules, server);
  for (const PassFailure& f : ruled.errors) diagnostic("[pravidlá] " + pass_failure_text(f));
}

Result<uint64_t> spam_pass_now_task(const Store& store, MailServer& server) {
  uint64_t total = 0;
  std::vector<PassFailure> failures;
  // The return in here ends one account's turn, not the pass. Errors that came with a usable
  // result are kept beside the count, and total_or_errors weighs the two at the end.
  auto ran = for_each_cached_inbox(store, [&](const Profile& p, const Account& a, const std::vector<MessageSummary>& rows) {
    auto r = apply_spam_rules(store, a, rows, p.spam, server);
    if (!r) {
      failures.push_back(account_error(a, std::move(r.error())));
      return;
    }
    total += r->moved.size();
    failures.insert(failures.end(), r->errors.begin(), r->errors.end());
  });
  if (!ran) return fail(std::move(ran.error()));
  return total_or_errors(total, failures);
}

Result<std::string> find_junk_folder(const Account& account) {
  ImapMailServer server;
  return find_junk_folder(server, account);
}

Result<SpamPassOutcome> apply_spam_rules(const Store& store, const Account& account,
                                         std::span<const MessageSummary> rows, const SpamNastavenie& settings) {
  ImapMailServer server;
  return apply_spam_rules(store, account, rows, settings, server);
}

void filter_new_mail(const Store& store, const Account& account, std::span<const MessageSummary> rows,
                     const std::set<uint32_t>& cached_before) {
  ImapMailServer server;
  filter_new_mail(store, account, rows, cached_before, server);
}

// One server object serves all the accounts of the pass.
Result<uint64_t> spam_pass_now_task(const Store& store) {
  ImapMailServer server;
  return spam_pass_now_task(store, server);
}

Result<uint64_t> spam_uplatnit_teraz(const Store& store) { return spam_pass_now_task(store); }

}  // namespace tarvion
