/*
 * Refuses a filter at the first bound it breaks: the size and term count of slova, then od_datumu,
 * then do_datumu. Dates are trimmed for the check only; the filter itself stays as it came.
 */
#include "mail/filter_bounds.hpp"

#include <chrono>
#include <charconv>

#include "base/unicode_text.hpp"

namespace tarvion {
namespace {

size_t terms_of(std::string_view word) {
  size_t n = 0;
  bool inside = false;
  for (char c : word) {
    bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    // A term counts at its first non-blank character, so " a  b" gives 2 and a blank word 0.
    if (!blank && !inside) ++n;
    inside = !blank;
  }
  return n;
}

template <class T>
bool digits(std::string_view s, T& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars stops at the first non-digit, so "1x" parses but fails the end check.
  return ec == std::errc() && end == s.data() + s.size();
}

// "YYYY-MM-DD" naming a day of the calendar.
bool is_calendar_day(std::string_view d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  int y = 0;
  unsigned m = 0, day = 0;
  if (!digits(d.substr(0, 4), y) || !digits(d.substr(5, 2), m) || !digits(d.substr(8, 2), day)) return false;
  // ok() knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not.
  return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{day}}.ok();
}

Result<void> check_date(const std::optional<std::string>& date) {
  if (!date) return {};
  std::string_view d = trim_white(*date);
  if (d.empty() || is_calendar_day(d)) return {};
  return fail(kinded_error(CoreErrorKind::Other, ErrorId::FilterDate, d));
}

}  // namespace

Result<void> check_filter_bounds(const AiFilter& f) {
  size_t terms = 0;
  for (const auto& w : f.slova) terms += terms_of(w);
  // Neither count covers the other: 21 blank words make 0 terms, and one word can hold 21.
  if (f.slova.size() > kFilterMaxWords || terms > kFilterMaxWords)
    return fail(kinded_error(CoreErrorKind::Other, ErrorId::FilterTooBig));
  if (auto from = check_date(f.od_datumu); !from) return from;
  return check_date(f.do_datumu);
}

}  // namespace tarvion
