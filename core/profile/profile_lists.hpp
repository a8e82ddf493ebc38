// The three ordered lists of user content in the settings document: signatures, mail
// rules and snoozed messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

struct Signature {
  std::string id;
  std::string name;
  std::string source;  // "" own, "kabrix:" + number when imported
  std::string html;
  std::string mobile_html;  // carried, never read
  std::vector<std::string> default_for;  // account ids and "grp:" + group id
};

struct Rule {
  std::string id;
  std::string name;
  bool enabled = false;
  std::string field;  // "subject", "from", anything else: both
  std::string contains;
  std::string action;  // "archive", "mark_read", "flag", "trash", "move:" + folder
};

// Takes part in the rules pass: switched on and with a needle that is not all white space.
bool rule_active(const Rule& r);

struct Snooze {
  std::string account;  // lower-cased e-mail of the account
  std::string message_id;  // without angle brackets
  std::string folder;  // "" stands for "INBOX"
  std::string subject;
  std::string from;
  std::string until;  // RFC 3339 UTC; compared as text
  std::string created_at;
};

// The account text of a snooze: the e-mail address with full Unicode lower-casing. Every
// comparison of snooze accounts (with each other and with an account's address) folds both
// sides this one way, so an address with a capital non-ASCII letter ("É") still finds its
// snoozes and its account.
std::string snooze_account_key(std::string_view email);
bool same_snooze_account(std::string_view a, std::string_view b);
// Two entries name the same snoozed message: the same account as above, Message-ID equal
// byte for byte.
bool same_snoozed_message(const Snooze& s, std::string_view account, std::string_view message_id);

// Recording a snooze: an entry of the same message from the same folder goes, the new one
// is appended (a copy of the message in another folder keeps its own entry).
void record_snooze(std::vector<Snooze>& list, Snooze s);
// Removes every entry of the message; answers how many there were.
size_t remove_snoozes(std::vector<Snooze>& list, std::string_view account, std::string_view message_id);
// Removes the signatures imported from the companion platform ("kabrix:" sources), the
// others keeping their order; answers whether any was removed.
bool remove_imported_signatures(std::vector<Signature>& list);

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::Signature> {
  using S = tarvion::Signature;
  static constexpr std::string_view name = "Signature";
  static constexpr auto members = std::tuple{req("id", &S::id),     req("name", &S::name),
                                             opt("source", &S::source), req("html", &S::html),
                                             opt("mobile_html", &S::mobile_html), opt("default_for", &S::default_for)};
};

template <>
struct tarvion::json::Record<tarvion::Rule> {
  using R = tarvion::Rule;
  static constexpr std::string_view name = "Rule";
  static constexpr auto members = std::tuple{req("id", &R::id),       req("name", &R::name),
                                             req("enabled", &R::enabled), req("field", &R::field),
                                             req("contains", &R::contains), req("action", &R::action)};
};

template <>
struct tarvion::json::Record<tarvion::Snooze> {
  using S = tarvion::Snooze;
  static constexpr std::string_view name = "Snooze";
  static constexpr auto members =
      std::tuple{req("account", &S::account), req("message_id", &S::message_id), opt("folder", &S::folder),
                 opt("subject", &S::subject), opt("from", &S::from),             req("until", &S::until),
                 opt("created_at", &S::created_at)};
};
