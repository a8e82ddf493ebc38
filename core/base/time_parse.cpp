/*
 * Parses an RFC 3339 text in one pass and turns it into UTC seconds and nanoseconds. Reader takes
 * the fixed-width fields, parse_rfc3339 walks the fraction and the offset's sign itself, and the
 * calendar limits are checked last. The other two functions build on that result.
 */
#include "base/time_parse.hpp"

#include <chrono>

namespace tarvion {

namespace {

constexpr std::string_view kShort = "premature end of input";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kRange = "input is out of range";
constexpr std::string_view kTrailing = "trailing input";

// Reads the text left to right, so that the first fault found is the one described.
struct Reader {
  std::string_view s;
  size_t i = 0;
  std::string fault;

  // Returns false so that a caller can pass the failure on in one expression; the && chain then
  // stops.
  bool failed(std::string_view why) {
    if (fault.empty()) fault = why;
    return false;
  }
  // Takes exactly n digits. With n at most 4 here, out cannot overflow.
  bool number(size_t n, int& out) {
    out = 0;
    for (size_t k = 0; k < n; ++k, ++i) {
      if (i >= s.size()) return failed(kShort);
      if (s[i] < '0' || s[i] > '9') return failed(kInvalid);
      out = out * 10 + (s[i] - '0');
    }
    return true;
  }
  // An alt of 0 means that there is no such alternative.
  bool literal(char c, char alt = 0, char alt2 = 0) {
    if (i >= s.size()) return failed(kShort);
    if (s[i] != c && (alt == 0 || s[i] != alt) && (alt2 == 0 || s[i] != alt2)) return failed(kInvalid);
    ++i;
    return true;
  }
};

}  // namespace

std::expected<UtcTime, std::string> parse_rfc3339(std::string_view text) {
  using namespace std::chrono;
  Reader r{text};
  int y, mo, d, h, mi, se;
  if (!(r.number(4, y) && r.literal('-') && r.number(2, mo) && r.literal('-') && r.number(2, d) &&
        r.literal('T', 't', ' ') && r.number(2, h) && r.literal(':') && r.number(2, mi) && r.literal(':') &&
        r.number(2, se)))
    return std::unexpected(r.fault);
  uint32_t nanos = 0;
  if (r.i < text.size() && text[r.i] == '.') {
    size_t start = ++r.i;
    while (r.i < text.size() && text[r.i] >= '0' && text[r.i] <= '9') {
      // Digits after the ninth are passed over, which keeps nanos below 10^9.
      if (r.i - start < 9) nanos = nanos * 10 + static_cast<uint32_t>(text[r.i] - '0');
      ++r.i;
    }
    if (r.i == start) return std::unexpected(std::string(r.i < text.size() ? kInvalid : kShort));
    // .25 gives 25 from two digits, and seven more factors of ten make it 250000000.
    for (size_t k = r.i - start; k < 9; ++k) nanos *= 10;
  }
  if (r.i >= text.size()) return std::unexpected(std::string(kShort));
  int offset = 0;
  char sign = text[r.i];
  if (sign == 'Z' || sign == 'z') {
    ++r.i;
  } else if (sign == '+' || sign == '-') {
    ++r.i;
    int oh, om;
    if (!(r.number(2, oh) && r.literal(':') && r.number(2, om))) return std::unexpected(r.fault);
    if (oh > 23 || om > 59) return std::unexpected(std::string(kRange));
    offset = (oh * 60 + om) * 60 * (sign == '-' ? -1 : 1);
  } else {
    return std::unexpected(std::string(kInvalid));
  }
  // Comes before the date check, so a bad month with extra text at the end is reported as trailing
  // input.
  if (r.i != text.size()) return std::unexpected(std::string(kTrailing));
  year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // Second 60 is let through, as for a leap second, and counts as the first second of the next
  // minute.
  if (!ymd.ok() || h > 23 || mi > 59 || se > 60) return std::unexpected(std::string(kRange));
  int64_t days = sys_days{ymd}.time_since_epoch().count();
  // A positive offset means local time is ahead of UTC, so it is subtracted: 08:00 at +01:00 is
  // 07:00 UTC.
  return UtcTime{days * 86400 + h * 3600 + mi * 60 + se - offset, nanos};
}

std::optional<int64_t> parse_rfc3339_seconds(std::string_view text) {
  auto t = parse_rfc3339(text);
  if (!t) return std::nullopt;
  return t->seconds;
}

std::expected<std::string, std::string> normalized_time_text(std::string_view text) {
  auto t = parse_rfc3339(text);
  if (!t) return std::unexpected(std::move(t.error()));
  auto out = rfc3339(*t);
  // The offset can move a valid date out of the years that can be written:
  // 0001-01-01T00:00:00+01:00 falls in the year before.
  if (!out) return std::unexpected(std::string(kRange));
  return std::move(*out);
}

}  // namespace tarvion
