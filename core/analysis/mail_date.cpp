/*
 * Reads a mail date of one strict form into seconds since 1970 in UTC, and gives nullopt for
 * anything else. A cursor moves over the text once, each step taking one field or giving up, and
 * the calendar check and the arithmetic come last.
 */
#include "analysis/mail_date.hpp"

#include <array>
#include <chrono>

namespace tarvion {

namespace {

// i never passes the end of s. A failed literal or name leaves i where it was, so optional parts
// can be tried; failed digits or blanks may have moved it.
struct Reader {
  std::string_view s;
  size_t i = 0;

  bool at_end() const { return i == s.size(); }
  // Blanks, at least `least` of them.
  bool blanks(size_t least) {
    size_t n = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i, ++n;
    return n >= least;
  }
  // Between `least` and `most` digits.
  std::optional<int> digits(size_t least, size_t most) {
    int v = 0;
    size_t n = 0;
    while (n < most && i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0'), ++n;
    // A further digit fails the field instead of being left over: "20245" is no year 2024.
    if (n < least || (i < s.size() && s[i] >= '0' && s[i] <= '9')) return std::nullopt;
    return v;
  }
  bool literal(char c) {
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
  }
  // One of the three-letter names, as index.
  template <size_t N>
  std::optional<int> name(const std::array<std::string_view, N>& names) {
    for (size_t k = 0; k < N; ++k)
      if (s.substr(i, 3) == names[k]) {
        i += 3;
        return static_cast<int>(k);
      }
    return std::nullopt;
  }
};

constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::optional<int64_t> plain_mail_date(std::string_view value) {
  Reader r{value};
  r.blanks(0);
  // The weekday may be missing, but one that is there needs its comma and a blank. It is not
  // compared with the date.
  if (r.name(kDays) && (!r.literal(',') || !r.blanks(1))) return std::nullopt;
  const auto day = r.digits(1, 2);
  if (!day || !r.blanks(1)) return std::nullopt;
  const auto month = r.name(kMonths);
  if (!month || !r.blanks(1)) return std::nullopt;
  const auto year = r.digits(4, 4);
  if (!year || *year < 1969 || !r.blanks(1)) return std::nullopt;
  const auto hour = r.digits(2, 2);
  if (!hour || *hour > 23 || !r.literal(':')) return std::nullopt;
  const auto minute = r.digits(2, 2);
  if (!minute || *minute > 59) return std::nullopt;
  int second = 0;
  if (r.literal(':')) {
    const auto s = r.digits(2, 2);
    if (!s || *s > 59) return std::nullopt;
    second = *s;
  }
  if (!r.blanks(1)) return std::nullopt;
  const bool east = r.literal('+');
  // The sign is required, so a zone given by name, such as "GMT", yields nullopt.
  if (!east && !r.literal('-')) return std::nullopt;
  const auto zone = r.digits(4, 4);
  if (!zone || *zone / 100 > 23 || *zone % 100 > 59) return std::nullopt;
  // A comment after the zone names it for people ("(CET)"); one without nesting or quoting.
  if (r.blanks(0) && r.literal('(')) {
    while (!r.at_end() && value[r.i] != ')' && value[r.i] != '(' && value[r.i] != '\\') ++r.i;
    // Fails when the loop stopped at the end, at a nested '(' or at a backslash.
    if (!r.literal(')')) return std::nullopt;
    r.blanks(0);
  }
  if (!r.at_end()) return std::nullopt;

  using namespace std::chrono;
  const year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month + 1)},
                            std::chrono::day{static_cast<unsigned>(*day)}};
  // Catches what the digit count lets through, such as day 0 or 30 Feb.
  if (!date.ok()) return std::nullopt;
  const int64_t offset = (*zone / 100 * 3600 + *zone % 100 * 60) * (east ? 1 : -1);
  // Local time less its offset is UTC: "2 Jan 1970 00:30 -0130" gives 86400 + 1800 + 5400 = 93600.
  // The day count is widened first, so the product does not overflow an int.
  return int64_t{sys_days{date}.time_since_epoch().count()} * 86400 + *hour * 3600 + *minute * 60 + second - offset;
}

}  // namespace tarvion
