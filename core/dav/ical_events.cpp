#include "dav/ical_events.hpp"

#include <ctime>

#include "base/ascii.hpp"
#include "dav/content_lines.hpp"

namespace tarvion {
namespace {

void fill(CalendarEvent& e, const ContentLine& line) {
  const std::string& n = line.name;
  if (n == "UID") {
    e.uid = line.value;
  } else if (n == "SUMMARY") {
    e.title = unescape_text_value(line.value);
  } else if (n == "LOCATION") {
    e.location = unescape_text_value(line.value);
  } else if (n == "DTSTART") {
    IcalDateTime start = parse_ical_datetime(line.params, line.value);
    e.date = std::move(start.date);
    e.time = std::move(start.time);
    e.all_day = start.all_day;
  } else if (n == "DTEND") {
    IcalDateTime end = parse_ical_datetime(line.params, line.value);
    e.time_to = std::move(end.time);
    if (end.date != e.date) e.date_to = std::move(end.date);
  }
}

std::string two(unsigned v) { return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; }

// YYYYMMDDTHHMMSSZ.
std::string ical_utc(std::chrono::sys_seconds t) {
  auto day = std::chrono::floor<std::chrono::days>(t);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss hms{t - day};
  int y = static_cast<int>(ymd.year());
  std::string year = std::to_string(y < 0 ? 0 : y);
  while (year.size() < 4) year.insert(year.begin(), '0');
  return year + two(static_cast<unsigned>(ymd.month())) + two(static_cast<unsigned>(ymd.day())) + "T" +
         two(static_cast<unsigned>(hms.hours().count())) + two(static_cast<unsigned>(hms.minutes().count())) +
         two(static_cast<unsigned>(hms.seconds().count())) + "Z";
}

CivilDay next_day(const CivilDay& d) {
  std::chrono::year_month_day next{std::chrono::sys_days{std::chrono::year{d.year} / d.month / d.day} +
                                   std::chrono::days{1}};
  return {static_cast<int>(next.year()), static_cast<unsigned>(next.month()), static_cast<unsigned>(next.day())};
}

Result<CivilDay> day_or_refuse(std::string_view text) {
  if (auto d = parse_day(text)) return *d;
  return fail(other_error(std::string(kBadDayPrefix) + std::string(text) + std::string(kBadDaySuffix)));
}

}  // namespace

std::vector<CalendarEvent> read_vevents(std::string_view text, std::string_view calendar, std::string_view color) {
  std::vector<CalendarEvent> out;
  std::optional<CalendarEvent> open;
  bool alarm = false;
  for (const auto& raw : unfold_content_lines(text)) {
    auto line = parse_content_line(raw);
    if (!line) continue;
    const bool begin = line->name == "BEGIN", end = line->name == "END";
    if (begin && equals_ci(line->value, "VEVENT")) {
      open.emplace();
      open->calendar = std::string(calendar);
      open->color = std::string(color);
    } else if (begin && equals_ci(line->value, "VALARM")) {
      alarm = true;
    } else if (end && equals_ci(line->value, "VEVENT")) {
      if (open && !open->date.empty()) out.push_back(std::move(*open));
      open.reset();
    } else if (end && equals_ci(line->value, "VALARM")) {
      alarm = false;
    } else if (open && !alarm) {
      fill(*open, *line);
    }
  }
  return out;
}

std::optional<CivilDay> parse_day(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  CivilDay d{num(0, 4), static_cast<unsigned>(num(5, 2)), static_cast<unsigned>(num(8, 2))};
  if (!std::chrono::year_month_day{std::chrono::year{d.year} / d.month / d.day}.ok()) return std::nullopt;
  return d;
}

std::chrono::sys_seconds local_midnight(const CivilDay& day) {
  std::tm t{};
  t.tm_year = day.year - 1900;
  t.tm_mon = static_cast<int>(day.month) - 1;
  t.tm_mday = static_cast<int>(day.day);
  t.tm_isdst = -1;  // the zone's own rule for that date
  std::time_t at = std::mktime(&t);
  if (at == static_cast<std::time_t>(-1))  // outside what the C library can place: UTC
    return std::chrono::sys_days{std::chrono::year{day.year} / day.month / day.day};
  return std::chrono::sys_seconds{std::chrono::seconds{at}};
}

Result<std::string> calendar_query(std::string_view from, std::string_view to, const LocalMidnight& midnight) {
  auto first = day_or_refuse(from);
  if (!first) return fail(std::move(first.error()));
  auto last = day_or_refuse(to);
  if (!last) return fail(std::move(last.error()));
  return R"(<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><c:calendar-data/></d:prop>)"
         R"(<c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VEVENT"><c:time-range start=")" +
         ical_utc(midnight(*first)) + R"(" end=")" + ical_utc(midnight(next_day(*last))) +
         R"("/></c:comp-filter></c:comp-filter></c:filter></c:calendar-query>)";
}

}  // namespace tarvion
