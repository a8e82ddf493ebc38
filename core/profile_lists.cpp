/*
 * Pure checks on profile entries: a rule counts only when enabled with non-blank text, and a
 * snooze is matched by account and message id.
 */
#include "tarvion/profile_lists.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "tarvion/utf8.hpp"

namespace tarvion {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool rule_active(const Rule& r) {
  if (!r.enabled) return false;
  for (size_t i = 0; i < r.contains.size();) {
    // utf8_next advances i; Unicode blanks such as U+00A0 count as empty too.
    if (!u_isUWhiteSpace(static_cast<UChar32>(utf8_next(r.contains, i)))) return true;
  }
  return false;
}

bool same_snoozed_message(const Snooze& s, std::string_view account, std::string_view message_id) {
  // Equal sizes must come first: std::equal gets no end for account and would read past a shorter
  // one.
  return s.message_id == message_id && s.account.size() == account.size() &&
         std::equal(s.account.begin(), s.account.end(), account.begin(),
                    [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

}  // namespace tarvion
