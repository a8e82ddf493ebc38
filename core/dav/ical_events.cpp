#include "dav/ical_events.hpp"

#include <libical/ical.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "dav/wall_clock.hpp"
#include "dav/windows_zones.hpp"

namespace tarvion {
namespace {

// Steps of one rule within one span: a series is followed from near the span, so this is
// reached only by a rule with COUNT and BY parts counted from long ago; the series is then
// cut there and said to be cut when it goes on into the span.
constexpr int kMaxSteps = 100'000;

std::string two(unsigned v) { return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; }

std::string four(int y) {
  std::string year = std::to_string(y < 0 ? 0 : y);
  while (year.size() < 4) year.insert(year.begin(), '0');
  return year;
}

// YYYYMMDDTHHMMSSZ.
std::string ical_utc(std::chrono::sys_seconds t) {
  auto day = std::chrono::floor<std::chrono::days>(t);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss hms{t - day};
  return four(static_cast<int>(ymd.year())) + two(static_cast<unsigned>(ymd.month())) +
         two(static_cast<unsigned>(ymd.day())) + "T" + two(static_cast<unsigned>(hms.hours().count())) +
         two(static_cast<unsigned>(hms.minutes().count())) + two(static_cast<unsigned>(hms.seconds().count())) + "Z";
}

std::chrono::sys_days days_of(const CivilDay& d) {
  return std::chrono::sys_days{std::chrono::year{d.year} / d.month / d.day};
}

CivilDay civil(std::chrono::sys_days d) {
  std::chrono::year_month_day ymd{d};
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())};
}

std::string day_text(const CivilDay& d) { return four(d.year) + "-" + two(d.month) + "-" + two(d.day); }

Result<CivilDay> day_or_refuse(std::string_view text) {
  auto d = parse_day(text);
  if (!d) return fail(filled_error(CoreErrorKind::Other, ErrorId::BadDay, {text}));
  if (d->year < 1000) return fail(filled_error(CoreErrorKind::Other, ErrorId::EarlyDay, {text}));
  return *d;
}

struct FreeComponent {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
struct FreeIterator {
  void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};

CivilDay date_of(icaltimetype t) {
  return {t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)};
}

// The zone a time is written in: none for a floating time or a date (the user's clock),
// with ICU's rules for it when ICU knows its name (libical's only describe a zone the
// calendar carries, or one the system's zone data lacks).
struct Zone {
  icaltimezone* ical = nullptr;
  std::optional<NamedZone> named;
  bool operator==(const Zone& other) const { return ical == other.ical; }
};

Zone utc_zone() { return {icaltimezone_get_utc_timezone(), std::nullopt}; }

Zone zone_with_rules(icaltimezone* z) {
  if (!z || z == icaltimezone_get_utc_timezone()) return {z, std::nullopt};
  const char* name = icaltimezone_get_location(z);
  if (!name || !*name) name = icaltimezone_get_tzid(z);
  return {z, name ? NamedZone::find(name) : std::nullopt};
}

// One start of an occurrence: the time as written and the zone it is written in.
struct Start {
  icaltimetype t;
  Zone zone;
};

// The zone of a DATE-TIME property: UTC, the TZID's zone, or none (floating, or a TZID
// that is known nowhere, which is then taken as local too).
icaltimezone* ical_zone_of(icalproperty* p, icaltimetype t, icalcomponent* calendar) {
  if (t.is_date) return nullptr;
  if (icaltime_is_utc(t)) return icaltimezone_get_utc_timezone();
  icalparameter* param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
  const char* tzid = param ? icalparameter_get_tzid(param) : nullptr;
  if (!tzid || !*tzid) return nullptr;
  std::string name = tzid;
  while (!name.empty() && name.front() == '/') name.erase(name.begin());
  if (icaltimezone* z = icaltimezone_get_builtin_timezone(name.c_str())) return z;
  if (icaltimezone* z = icaltimezone_get_builtin_timezone_from_tzid(tzid)) return z;
  // A globally unique TZID of another vendor ("/vendor/version/Europe/London") names the
  // zone of the registry at its end: the longest tail that is a zone libical knows.
  for (size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1))
    if (icaltimezone* z = icaltimezone_get_builtin_timezone(name.c_str() + at + 1)) return z;
  if (icaltimezone* z = calendar ? icalcomponent_get_timezone(calendar, tzid) : nullptr) return z;
  // Outlook and Exchange name zones the Windows way, often without describing them.
  if (auto iana = iana_zone_of_windows_name(name)) return icaltimezone_get_builtin_timezone(iana->c_str());
  return nullptr;
}

Start start_of(icalproperty* p, icaltimetype t, icalcomponent* calendar) {
  return {t, zone_with_rules(ical_zone_of(p, t, calendar))};
}

// Seconds east of UTC in a zone at a UTC instant.
int64_t offset_at(const Zone& zone, int64_t utc) {
  if (!zone.ical) return local_offset_at(utc);
  if (zone.named) return zone.named->offset_at(utc);
  if (zone.ical == icaltimezone_get_utc_timezone()) return 0;
  icaltimetype at = icaltime_from_timet_with_zone(static_cast<time_t>(utc), 0, icaltimezone_get_utc_timezone());
  return icaltimezone_get_utc_offset_of_utc_time(zone.ical, &at, nullptr);
}

// A time's fields as a count of seconds, read as if they were UTC: the arithmetic of wall
// clocks, in which every day has 86,400 seconds.
int64_t wall_seconds(icaltimetype t) {
  int64_t days = days_of(date_of(t)).time_since_epoch().count();
  return days * 86400 + (t.is_date ? 0 : t.hour * 3600 + t.minute * 60 + t.second);
}

// The UTC instant of a start; a floating time is read in the user's zone.
time_t instant(const Start& s) {
  const int64_t wall = wall_seconds(s.t);
  if (s.zone.ical == icaltimezone_get_utc_timezone()) return static_cast<time_t>(wall);
  return static_cast<time_t>(instant_of_wall(wall, [&](int64_t utc) { return offset_at(s.zone, utc); }));
}


// How an occurrence is told apart from the others of its series: the day of an all-day
// series, the instant of a timed one.
int64_t key_of(const Start& s, bool all_day) {
  if (all_day) return days_of(date_of(s.t)).time_since_epoch().count();
  return static_cast<int64_t>(instant(s));
}

struct LocalTime {
  CivilDay day;
  std::string hhmm;
};
LocalTime local_of(time_t at) {
  std::tm tm{};
  localtime_r(&at, &tm);
  return {{tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)},
          two(static_cast<unsigned>(tm.tm_hour)) + ":" + two(static_cast<unsigned>(tm.tm_min))};
}

// The properties of a kind, gathered first: libical keeps one property cursor per
// component, which every other lookup on it (the UID, the summary) moves.
std::vector<icalproperty*> properties(icalcomponent* e, icalproperty_kind kind) {
  std::vector<icalproperty*> out;
  for (icalproperty* p = icalcomponent_get_first_property(e, kind); p; p = icalcomponent_get_next_property(e, kind))
    out.push_back(p);
  return out;
}

std::string text_of(const char* s) { return s ? std::string(s) : std::string(); }

bool cancelled(icalcomponent* e) { return icalcomponent_get_status(e) == ICAL_STATUS_CANCELLED; }

// The length of every occurrence of an event: days for an all-day event, seconds for a
// timed one; none for a timed event without DTEND or DURATION.
struct Length {
  int64_t days = 1;
  std::optional<int64_t> seconds;
};

Length length_of(icalcomponent* e, const Start& dtstart, icalcomponent* calendar) {
  Length out;
  const bool all_day = dtstart.t.is_date;
  if (icalproperty* p = icalcomponent_get_first_property(e, ICAL_DTEND_PROPERTY)) {
    icaltimetype end = icalproperty_get_dtend(p);
    if (!icaltime_is_null_time(end)) {
      if (all_day) {
        out.days = (days_of(date_of(end)) - days_of(date_of(dtstart.t))).count();
      } else {
        out.seconds = static_cast<int64_t>(instant(start_of(p, end, calendar)) - instant(dtstart));
      }
    }
  } else if (icalproperty* d = icalcomponent_get_first_property(e, ICAL_DURATION_PROPERTY)) {
    icaldurationtype dur = icalproperty_get_duration(d);
    int64_t seconds = icaldurationtype_as_int(dur);
    if (all_day) out.days = seconds / 86400;
    else out.seconds = seconds;
  }
  if (out.days < 1) out.days = 1;
  if (out.seconds && *out.seconds < 0) out.seconds = 0;
  return out;
}


// The fields of `s` on the wall clock of `zone` (none: the user's zone), without a zone.
icaltimetype wall_in(const Start& s, const Zone& zone) {
  icaltimetype t = s.t;
  if (!t.is_date && !(s.zone == zone)) {
    const int64_t at = instant(s);
    const int64_t wall = at + offset_at(zone, at);
    const auto day = std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds{std::chrono::seconds{wall}});
    const CivilDay d = civil(day);
    const int64_t second = wall - day.time_since_epoch().count() * 86400;
    t.year = d.year;
    t.month = static_cast<int>(d.month);
    t.day = static_cast<int>(d.day);
    t.hour = static_cast<int>(second / 3600);
    t.minute = static_cast<int>(second / 60 % 60);
    t.second = static_cast<int>(second % 60);
  }
  t.zone = nullptr;
  return t;
}

// A rule is stepped on the wall clock of its start, as the standard computes it (libical
// stepping a zoned start by hours moves the series an hour at every change of summer
// time). An UNTIL written in UTC is moved onto that wall clock first, so that it is
// compared with the occurrences in the start's own zone.
icalrecurrencetype on_wall_clock(icalrecurrencetype rule, const Start& dtstart) {
  if (!icaltime_is_null_time(rule.until) && !rule.until.is_date && icaltime_is_utc(rule.until))
    rule.until = wall_in({rule.until, utc_zone()}, dtstart.zone);
  return rule;
}

bool sub_daily(const icalrecurrencetype& rule) {
  return rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
         rule.freq == ICAL_HOURLY_RECURRENCE;
}

bool has_by_parts(const icalrecurrencetype& rule) {
  for (const short* part : {rule.by_second, rule.by_minute, rule.by_hour, rule.by_day, rule.by_month_day,
                            rule.by_year_day, rule.by_week_no, rule.by_month, rule.by_set_pos})
    if (part[0] != ICAL_RECURRENCE_ARRAY_MAX) return true;
  return false;
}

// The wall-clock seconds between two occurrences of a rule that steps by a fixed length
// (seconds to weeks, whatever the calendar): the occurrences a whole number of steps on.
int64_t fixed_step(const icalrecurrencetype& rule) {
  int64_t unit = 0;
  switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE: unit = 1; break;
    case ICAL_MINUTELY_RECURRENCE: unit = 60; break;
    case ICAL_HOURLY_RECURRENCE: unit = 3600; break;
    case ICAL_DAILY_RECURRENCE: unit = 86400; break;
    case ICAL_WEEKLY_RECURRENCE: unit = 7 * 86400; break;
    default: return 0;
  }
  return unit * std::max<int64_t>(rule.interval, 1);
}

icaltimetype moved_by(icaltimetype t, int64_t seconds) {
  icaltime_adjust(&t, static_cast<int>(seconds / 86400), 0, 0, static_cast<int>(seconds % 86400));
  return t;
}

// The iterator of a rule, started near `from` (a wall-clock time of the series) when the
// rule allows it: a series that began long ago is not stepped through from its first day.
// A rule with COUNT and without BY parts is counted on arithmetically (the occurrences
// skipped are taken off its COUNT); one with BY parts is counted from its start.
std::unique_ptr<icalrecur_iterator, FreeIterator> iterator_near(const icalrecurrencetype& rule, icaltimetype start,
                                                                icaltimetype from) {
  using Iterator = std::unique_ptr<icalrecur_iterator, FreeIterator>;
  if (icaltime_compare(from, start) <= 0) return Iterator(icalrecur_iterator_new(rule, start));
  if (!icaltime_is_null_time(rule.until) && icaltime_compare(from, rule.until) > 0) return nullptr;  // ended before
  const int64_t step = fixed_step(rule);
  if (rule.count > 0) {
    if (step == 0 || has_by_parts(rule)) return Iterator(icalrecur_iterator_new(rule, start));
    const int64_t skipped = (wall_seconds(from) - wall_seconds(start)) / step;
    if (skipped >= rule.count) return nullptr;  // all of them before
    icalrecurrencetype rest = rule;
    rest.count = static_cast<int>(rule.count - skipped);
    return Iterator(icalrecur_iterator_new(rest, moved_by(start, skipped * step)));
  }
  if (sub_daily(rule)) {
    // Every start a whole number of intervals on gives the same later occurrences (the
    // BY parts of such rules only filter by the occurrence's own fields).
    const int64_t ahead = (wall_seconds(from) - wall_seconds(start)) / step * step;
    return Iterator(icalrecur_iterator_new(rule, moved_by(start, ahead)));
  }
  Iterator it(icalrecur_iterator_new(rule, start));
  if (it && !icalrecur_iterator_set_start(it.get(), from)) it.reset(icalrecur_iterator_new(rule, start));
  return it;
}

// A change made with RANGE=THISANDFUTURE: from its occurrence on, every occurrence is moved
// by the same step on the series' wall clock and takes the change's texts and length.
struct FutureChange {
  icalcomponent* component;
  int64_t shift = 0;  // seconds on the wall clock, or days for an all-day series
  bool cancelled = false;
  Length length;  // its own, from its DTSTART
};

struct Reader {
  const EventSpan& span;
  icalcomponent* calendar;
  std::string_view calendar_name, color;
  std::vector<CalendarEvent> out;
  std::vector<std::string> notes;
  std::set<std::pair<std::string, int64_t>> answered;

  CalendarEvent base(icalcomponent* e) const {
    CalendarEvent ev;
    ev.uid = text_of(icalcomponent_get_uid(e));
    ev.title = text_of(icalcomponent_get_summary(e));
    ev.location = text_of(icalcomponent_get_location(e));
    ev.calendar = std::string(calendar_name);
    ev.color = std::string(color);
    return ev;
  }

  // Adds the occurrence of `e` that starts at `s` when it overlaps the span and has not
  // been answered under its key yet.
  void add(icalcomponent* e, const Start& s, const Length& len, int64_t key) {
    const std::string uid = text_of(icalcomponent_get_uid(e));
    if (s.t.is_date) {
      auto first = days_of(date_of(s.t));
      auto last = first + std::chrono::days{len.days - 1};
      if (first > days_of(span.last) || last < days_of(span.first) || !answered.insert({uid, key}).second) return;
      CalendarEvent ev = base(e);
      ev.all_day = true;
      ev.date = day_text(civil(first));
      if (last != first) ev.date_to = day_text(civil(last));
      out.push_back(std::move(ev));
      return;
    }
    const time_t from = instant(s);
    const time_t to = from + static_cast<time_t>(len.seconds.value_or(0));
    const time_t span_start = span.start.time_since_epoch().count(), span_end = span.end.time_since_epoch().count();
    if (from >= span_end) return;
    const bool inside = to > from ? to > span_start : from >= span_start;
    if (!inside || !answered.insert({uid, key}).second) return;
    CalendarEvent ev = base(e);
    LocalTime start = local_of(from);
    ev.date = day_text(start.day);
    ev.time = start.hhmm;
    if (len.seconds) {
      LocalTime end = local_of(to);
      ev.time_to = end.hhmm;
      if (day_text(end.day) != ev.date) ev.date_to = day_text(end.day);
    }
    out.push_back(std::move(ev));
  }

  void series(icalcomponent* e, const std::set<int64_t>& replaced, const std::map<int64_t, icalcomponent*>& changes) {
    icalproperty* dtp = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
    if (!dtp) return;
    icaltimetype t0 = icalproperty_get_dtstart(dtp);
    if (icaltime_is_null_time(t0) || !icaltime_is_valid_time(t0)) return;
    const Start dtstart = start_of(dtp, t0, calendar);
    const bool all_day = t0.is_date;
    const Length len = length_of(e, dtstart, calendar);

    // How far an occurrence may lie from the span and still reach into it: its length and
    // any move earlier (`lag`) or later (`lead`) by a change of the series.
    int64_t lead = len.seconds.value_or(0) + len.days * 86400, lag = 0;
    std::map<int64_t, FutureChange> future;
    for (const auto& [key, c] : changes) {
      FutureChange change{c, 0, cancelled(c), len};
      icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
      icalproperty* cdt = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
      if (rid && cdt) {
        icaltimetype was = icalproperty_get_recurrenceid(rid), now = icalproperty_get_dtstart(cdt);
        if (!icaltime_is_null_time(now) && icaltime_is_valid_time(now)) {
          change.shift = wall_seconds(wall_in(start_of(cdt, now, calendar), dtstart.zone)) -
                         wall_seconds(wall_in(start_of(rid, was, calendar), dtstart.zone));
          if (all_day) change.shift /= 86400;
        }
        change.length = length_of(c, start_of(cdt, now, calendar), calendar);
        const int64_t moved = all_day ? change.shift * 86400 : change.shift;
        lead = std::max(lead, change.length.seconds.value_or(0) + change.length.days * 86400 + moved);
        lag = std::max(lag, -moved);
      }
      future.emplace(key, change);
    }
    const int64_t span_end = span.end.time_since_epoch().count();
    const int64_t last_day = days_of(span.last).time_since_epoch().count() + (lag + 86399) / 86400;

    std::set<int64_t> skip = replaced;
    for (icalproperty* p : properties(e, ICAL_EXDATE_PROPERTY)) {
      icaltimetype x = icalproperty_get_exdate(p);
      Start s = start_of(p, x, calendar);
      if (!s.zone.ical && !x.is_date) s.zone = dtstart.zone;  // a floating EXDATE is in the series' zone
      skip.insert(key_of(s, all_day));
    }
    // Answers the occurrence that starts at `s`; false once it starts too late for the span,
    // so that a series need not be followed further.
    auto offer = [&](const Start& s, const Length& own) {
      const int64_t key = key_of(s, all_day);
      if (s.t.is_date ? days_of(date_of(s.t)).time_since_epoch().count() > last_day
                      : static_cast<int64_t>(instant(s)) >= span_end + lag)
        return false;
      if (skip.count(key)) return true;
      auto change = future.upper_bound(key);
      if (change == future.begin()) {
        add(e, s, own, key);
        return true;
      }
      const FutureChange& c = std::prev(change)->second;
      if (c.cancelled) return true;
      Start moved = s;
      if (all_day) icaltime_adjust(&moved.t, static_cast<int>(c.shift), 0, 0, 0);
      else icaltime_adjust(&moved.t, static_cast<int>(c.shift / 86400), 0, 0, static_cast<int>(c.shift % 86400));
      add(c.component, moved, c.length, key);
      return true;
    };
    offer(dtstart, len);

    const int64_t first = span.start.time_since_epoch().count() - lead - 86400;
    const Start near{icaltime_from_timet_with_zone(static_cast<time_t>(first), 0, icaltimezone_get_utc_timezone()),
                     utc_zone()};
    icaltimetype from = wall_in(near, dtstart.zone);
    if (all_day) {
      from.is_date = 1;
      from.hour = from.minute = from.second = 0;
    }
    icaltimetype wall_start = t0;
    wall_start.zone = nullptr;
    for (icalproperty* p : properties(e, ICAL_RRULE_PROPERTY)) {
      const icalrecurrencetype rule = on_wall_clock(icalproperty_get_rrule(p), dtstart);
      auto it = iterator_near(rule, wall_start, from);
      if (!it) continue;
      // One step past the bound tells a series that goes on towards the span from one that
      // ended there.
      int step = 0;
      for (; step <= kMaxSteps; ++step) {
        icaltimetype next = icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(next) || !offer({next, dtstart.zone}, len)) break;
      }
      if (step > kMaxSteps) {
        const std::string title = text_of(icalcomponent_get_summary(e));
        notes.push_back(std::string(kTooManyOccurrences) + (title.empty() ? text_of(icalcomponent_get_uid(e)) : title));
      }
    }
    for (icalproperty* p : properties(e, ICAL_RDATE_PROPERTY)) {
      icaldatetimeperiodtype r = icalproperty_get_rdate(p);
      const bool period = icaltime_is_null_time(r.time);
      icaltimetype t = period ? r.period.start : r.time;
      if (icaltime_is_null_time(t)) continue;
      Start s = start_of(p, t, calendar);
      if (!s.zone.ical && !t.is_date) s.zone = dtstart.zone;
      Length own = len;
      if (period && !t.is_date) {  // a period has its own end, or its own duration
        if (!icaltime_is_null_time(r.period.end)) {
          Start end = start_of(p, r.period.end, calendar);
          if (!end.zone.ical) end.zone = s.zone;
          own.seconds = std::max<int64_t>(0, static_cast<int64_t>(instant(end) - instant(s)));
        } else {
          own.seconds = std::max<int64_t>(0, icaldurationtype_as_int(r.period.duration));
        }
      }
      offer(s, own);
    }
  }

  void single(icalcomponent* e) {
    icalproperty* dtp = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
    if (!dtp) return;
    icaltimetype t0 = icalproperty_get_dtstart(dtp);
    if (icaltime_is_null_time(t0) || !icaltime_is_valid_time(t0)) return;
    const Start s = start_of(dtp, t0, calendar);
    add(e, s, length_of(e, s, calendar), key_of(s, t0.is_date));
  }
};

// The key of the occurrence a RECURRENCE-ID names, in the way its series keys them.
std::optional<int64_t> replaced_key(icalcomponent* e, icalcomponent* calendar, bool series_all_day) {
  icalproperty* p = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
  if (!p) return std::nullopt;
  icaltimetype t = icalproperty_get_recurrenceid(p);
  if (icaltime_is_null_time(t)) return std::nullopt;
  return key_of(start_of(p, t, calendar), series_all_day);
}

// RECURRENCE-ID;RANGE=THISANDFUTURE: the change holds for the later occurrences too.
bool this_and_future(icalcomponent* e) {
  icalproperty* p = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
  icalparameter* range = p ? icalproperty_get_first_parameter(p, ICAL_RANGE_PARAMETER) : nullptr;
  return range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
}

bool starts_all_day(icalcomponent* e) {
  icalproperty* p = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
  return p && icalproperty_get_dtstart(p).is_date;
}

}  // namespace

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
  const int64_t wall = std::chrono::sys_seconds{days_of(day)}.time_since_epoch().count();
  return std::chrono::sys_seconds{std::chrono::seconds{instant_of_wall(wall, local_offset_at)}};
}

Result<EventSpan> event_span(std::string_view from, std::string_view to, const LocalMidnight& midnight) {
  auto first = day_or_refuse(from);
  if (!first) return fail(std::move(first.error()));
  auto last = day_or_refuse(to);
  if (!last) return fail(std::move(last.error()));
  if (days_of(*first) > days_of(*last))
    return fail(filled_error(CoreErrorKind::Other, ErrorId::ReversedRange, {from, to}));
  return EventSpan{*first, *last, midnight(*first), midnight(civil(days_of(*last) + std::chrono::days{1}))};
}

std::string calendar_query(const EventSpan& span) {
  return R"(<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><c:calendar-data/></d:prop>)"
         R"(<c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VEVENT"><c:time-range start=")" +
         ical_utc(span.start) + R"(" end=")" + ical_utc(span.end) +
         R"("/></c:comp-filter></c:comp-filter></c:filter></c:calendar-query>)";
}

Result<std::string> calendar_query(std::string_view from, std::string_view to, const LocalMidnight& midnight) {
  auto span = event_span(from, to, midnight);
  if (!span) return fail(std::move(span.error()));
  return calendar_query(*span);
}

std::string recurring_query() {
  return R"(<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><c:calendar-data/></d:prop>)"
         R"(<c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VEVENT"><c:prop-filter name="RRULE"/>)"
         R"(</c:comp-filter></c:comp-filter></c:filter></c:calendar-query>)";
}

CalendarRead read_calendar(std::string_view text, std::string_view calendar, std::string_view color,
                           const EventSpan& span) {
  const std::string whole(text);  // the parser wants a terminated string
  std::unique_ptr<icalcomponent, FreeComponent> root(icalparser_parse_string(whole.c_str()));
  if (!root) return {};
  std::vector<icalcomponent*> vevents;
  if (icalcomponent_isa(root.get()) == ICAL_VEVENT_COMPONENT) {
    vevents.push_back(root.get());
  } else {
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
      for (icalcomponent* e = icalcomponent_get_first_component(c, ICAL_VEVENT_COMPONENT); e;
           e = icalcomponent_get_next_component(c, ICAL_VEVENT_COMPONENT))
        vevents.push_back(e);
    for (icalcomponent* e = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT))
      vevents.push_back(e);
  }
  icalcomponent* vcal = icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT ? root.get() : nullptr;

  // The occurrences each series has replaced, and the changes of this and every later
  // occurrence that its series carries out, by UID.
  std::map<std::string, bool> series_all_day;
  for (icalcomponent* e : vevents)
    if (!icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY))
      series_all_day.emplace(text_of(icalcomponent_get_uid(e)), starts_all_day(e));
  std::map<std::string, std::set<int64_t>> replaced;
  std::map<std::string, std::map<int64_t, icalcomponent*>> changes;
  std::set<icalcomponent*> carried;
  for (icalcomponent* e : vevents) {
    const std::string uid = text_of(icalcomponent_get_uid(e));
    auto kind = series_all_day.find(uid);
    auto key = replaced_key(e, vcal, kind != series_all_day.end() ? kind->second : starts_all_day(e));
    if (!key) continue;
    if (kind != series_all_day.end() && this_and_future(e)) {
      changes[uid][*key] = e;
      carried.insert(e);
    } else {
      replaced[uid].insert(*key);
    }
  }

  Reader reader{span, vcal, calendar, color, {}, {}, {}};
  static const std::set<int64_t> none;
  static const std::map<int64_t, icalcomponent*> unchanged;
  for (icalcomponent* e : vevents) {
    if (cancelled(e) || carried.count(e)) continue;
    if (icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY)) {
      reader.single(e);
      continue;
    }
    const std::string uid = text_of(icalcomponent_get_uid(e));
    auto r = replaced.find(uid);
    auto c = changes.find(uid);
    reader.series(e, r == replaced.end() ? none : r->second, c == changes.end() ? unchanged : c->second);
  }
  return {std::move(reader.out), std::move(reader.notes)};
}

std::vector<CalendarEvent> read_vevents(std::string_view text, std::string_view calendar, std::string_view color,
                                        const EventSpan& span) {
  return read_calendar(text, calendar, color, span).events;
}

}  // namespace tarvion
