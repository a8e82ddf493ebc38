/*
 * Decides which mail rules take part and maintains the snooze and signature lists. Snoozes are
 * matched by one shared comparison of account and Message-ID; recording also compares the folder,
 * while removal ignores it.
 */
#include "profile/profile_lists.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {

bool rule_active(const Rule& r) {
  if (!r.enabled) return false;
  // utf8_next moves i on, so white space is judged by character and not by byte: a text of one
  // no-break space leaves the rule inactive, as does an empty one.
  for (size_t i = 0; i < r.contains.size();) {
    if (!u_isUWhiteSpace(static_cast<UChar32>(utf8_next(r.contains, i)))) return true;
  }
  return false;
}

bool same_snoozed_message(const Snooze& s, std::string_view account, std::string_view message_id) {
  return s.message_id == message_id && same_snooze_account(s.account, account);
}

std::string snooze_account_key(std::string_view email) { return lower_full(email); }

bool same_snooze_account(std::string_view a, std::string_view b) {
  return a == b || snooze_account_key(a) == snooze_account_key(b);
}

void record_snooze(std::vector<Snooze>& list, Snooze s) {
  // Another copy of the message (the same Message-ID in another folder) keeps its own.
  auto folder = [](const Snooze& x) -> std::string_view {
    // An entry without a folder and one with "INBOX" thus replace each other; the names are
    // compared case-sensitively.
    if (x.folder.empty()) return "INBOX";
    return x.folder;
  };
  std::erase_if(list, [&](const Snooze& t) {
    return same_snoozed_message(t, s.account, s.message_id) && folder(t) == folder(s);
  });
  // Moved only now, because the predicate above still reads s.
  list.push_back(std::move(s));
}

size_t remove_snoozes(std::vector<Snooze>& list, std::string_view account, std::string_view message_id) {
  return std::erase_if(list, [&](const Snooze& s) { return same_snoozed_message(s, account, message_id); });
}

bool remove_imported_signatures(std::vector<Signature>& list) {
  return std::erase_if(list, [](const Signature& s) { return s.source.starts_with("kabrix:"); }) > 0;
}

}  // namespace tarvion
