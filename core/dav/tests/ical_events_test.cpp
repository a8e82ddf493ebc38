#include "dav/ical_events.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace tarvion {
namespace {

using std::nullopt;
using Opt = std::optional<std::string>;

// The user's zone while it lives.
struct UserZone {
  std::optional<std::string> saved;
  explicit UserZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~UserZone() {
    if (saved) ::setenv("TZ", saved->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
};

// The user's zone for the length of a test: Bratislava (CET, CEST from the last Sunday of March).
struct InBratislava : ::testing::Test {
  std::optional<UserZone> zone;
  void SetUp() override { zone.emplace("Europe/Bratislava"); }
  void TearDown() override { zone.reset(); }
};

EventSpan span(std::string_view from, std::string_view to) {
  auto s = event_span(from, to);
  EXPECT_TRUE(s) << from << " " << to;
  return s ? *s : EventSpan{};
}

std::vector<CalendarEvent> events(std::string_view body, std::string_view from = "2026-12-01",
                                  std::string_view to = "2026-12-31") {
  return read_vevents("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//SK\r\n" + std::string(body) +
                          "END:VCALENDAR\r\n",
                      "Práca", "#1E88E5", span(from, to));
}
std::string vevent(std::string_view uid, std::string_view lines) {
  return "BEGIN:VEVENT\r\nUID:" + std::string(uid) + "\r\nDTSTAMP:20261101T000000Z\r\n" + std::string(lines) +
         "END:VEVENT\r\n";
}
// Each event as "date time–time_to (date_to)" for short comparisons.
std::vector<std::string> shown(const std::vector<CalendarEvent>& list) {
  std::vector<std::string> out;
  for (const auto& e : list)
    out.push_back(e.date + (e.time ? " " + *e.time : "") + (e.time_to ? "-" + *e.time_to : "") +
                  (e.date_to ? " do " + *e.date_to : "") + (e.all_day ? " celý" : ""));
  return out;
}

constexpr std::string_view kNewYork =
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:STANDARD\r\nDTSTART:19701101T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nTZOFFSETFROM:-0500\r\n"
    "TZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

TEST_F(InBratislava, TimesInTheLocalZoneAndEnds) {
  struct Case {
    std::string body;
    std::vector<std::string> want;
  } cases[] = {
      {vevent("utc", "DTSTART:20261217T130000Z\r\nDTEND:20261217T140000Z\r\n"), {"2026-12-17 14:00-15:00"}},
      {std::string(kNewYork) + vevent("ny", "DTSTART;TZID=America/New_York:20261217T090000\r\n"
                                            "DTEND;TZID=America/New_York:20261217T100000\r\n"),
       {"2026-12-17 15:00-16:00"}},
      // A zone the object names but does not describe: the system's database knows it.
      {vevent("tokyo", "DTSTART;TZID=Asia/Tokyo:20261217T090000\r\nDURATION:PT30M\r\n"), {"2026-12-17 01:00-01:30"}},
      {vevent("late", "DTSTART:20261219T233000Z\r\nDTEND:20261220T003000Z\r\n"), {"2026-12-20 00:30-01:30"}},
      {vevent("across", "DTSTART:20261219T220000Z\r\nDTEND:20261220T080000Z\r\n"),
       {"2026-12-19 23:00-09:00 do 2026-12-20"}},
      {vevent("duration", "DTSTART:20261210T080000Z\r\nDURATION:PT2H\r\n"), {"2026-12-10 09:00-11:00"}},
      {vevent("floating", "DTSTART:20261210T080000\r\nDTEND:20261210T090000\r\n"), {"2026-12-10 08:00-09:00"}},
      {vevent("no-end", "DTSTART:20261210T080000Z\r\n"), {"2026-12-10 09:00"}},
      {vevent("three-days", "DTSTART;VALUE=DATE:20261221\r\nDTEND;VALUE=DATE:20261224\r\n"),
       {"2026-12-21 do 2026-12-23 celý"}},
      {vevent("one-day", "DTSTART;VALUE=DATE:20261221\r\nDTEND;VALUE=DATE:20261222\r\n"), {"2026-12-21 celý"}},
      {vevent("day-duration", "DTSTART;VALUE=DATE:20261221\r\nDURATION:P2D\r\n"), {"2026-12-21 do 2026-12-22 celý"}},
      {vevent("bare-day", "DTSTART;VALUE=DATE:20261221\r\n"), {"2026-12-21 celý"}},
      {vevent("cancelled", "DTSTART:20261210T080000Z\r\nSTATUS:CANCELLED\r\n"), {}},
      {vevent("november", "DTSTART:20261130T080000Z\r\nDTEND:20261130T090000Z\r\n"), {}},
      {vevent("january", "DTSTART;VALUE=DATE:20270101\r\n"), {}},
      // Ends where the span starts: not in it. Starts in November, runs into December: in it.
      {vevent("edge", "DTSTART:20261130T220000Z\r\nDTEND:20261130T230000Z\r\n"), {}},
      {vevent("into", "DTSTART;VALUE=DATE:20261129\r\nDTEND;VALUE=DATE:20261203\r\n"),
       {"2026-11-29 do 2026-12-02 celý"}},
      {vevent("no-start", "SUMMARY:Nič\r\n"), {}},
  };
  for (const auto& c : cases) {
    auto got = events(c.body);
    EXPECT_EQ(shown(got), c.want) << c.body;
    for (const auto& e : got) {
      EXPECT_EQ(e.calendar, "Práca");
      EXPECT_EQ(e.color, "#1E88E5");
    }
  }
}

TEST_F(InBratislava, RecurrenceExpandedInTheSpan) {
  struct Case {
    std::string body;
    std::vector<std::string> want;
    std::string_view from = "2026-12-01", to = "2026-12-31";
  } cases[] = {
      // Weekly on Mondays from November, at 09:00 local in both summer and winter time.
      {vevent("weekly", "DTSTART;TZID=Europe/Bratislava:20260907T090000\r\nDTEND;TZID=Europe/Bratislava:20260907T100000\r\n"
                        "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n"),
       {"2026-12-07 09:00-10:00", "2026-12-14 09:00-10:00", "2026-12-21 09:00-10:00", "2026-12-28 09:00-10:00"}},
      {vevent("daily", "DTSTART:20261228T070000Z\r\nDURATION:PT15M\r\nRRULE:FREQ=DAILY;COUNT=10\r\n"),
       {"2026-12-28 08:00-08:15", "2026-12-29 08:00-08:15", "2026-12-30 08:00-08:15", "2026-12-31 08:00-08:15"}},
      {vevent("until", "DTSTART;VALUE=DATE:20261101\r\nRRULE:FREQ=WEEKLY;UNTIL=20261208\r\n"),
       {"2026-12-06 celý"}},
      // EXDATE removes one, RDATE adds one, and the same instant twice is answered once.
      {vevent("ex-r", "DTSTART:20261201T080000Z\r\nDTEND:20261201T090000Z\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                      "EXDATE:20261208T080000Z\r\nRDATE:20261220T080000Z\r\nRDATE:20261215T080000Z\r\n"),
       {"2026-12-01 09:00-10:00", "2026-12-15 09:00-10:00", "2026-12-20 09:00-10:00"}},
      // A moved occurrence: out of its place, into its new one, in the order of the text.
      {vevent("moved", "DTSTART:20261201T080000Z\r\nDTEND:20261201T090000Z\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n") +
           vevent("moved", "RECURRENCE-ID:20261208T080000Z\r\nDTSTART:20261209T120000Z\r\nDTEND:20261209T130000Z\r\n") +
           vevent("moved", "RECURRENCE-ID:20261215T080000Z\r\nDTSTART:20261215T080000Z\r\nSTATUS:CANCELLED\r\n"),
       {"2026-12-01 09:00-10:00", "2026-12-09 13:00-14:00"}},
      // A moved occurrence of another month does not show in this one.
      {vevent("elsewhere", "DTSTART:20261001T080000Z\r\nRRULE:FREQ=MONTHLY;COUNT=2\r\n") +
           vevent("elsewhere", "RECURRENCE-ID:20261101T080000Z\r\nDTSTART:20261102T080000Z\r\n"),
       {}},
      {vevent("yearly-day", "DTSTART;VALUE=DATE:20001224\r\nDTEND;VALUE=DATE:20001227\r\nRRULE:FREQ=YEARLY\r\n"),
       {"2026-12-24 do 2026-12-26 celý"}},
      {vevent("series-cancelled", "DTSTART:20261201T080000Z\r\nRRULE:FREQ=DAILY\r\nSTATUS:CANCELLED\r\n"), {}},
      // An occurrence that began the day before the span and runs into it.
      {vevent("overnight", "DTSTART:20261130T220000Z\r\nDURATION:PT4H\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"),
       {"2026-11-30 23:00-03:00 do 2026-12-01", "2026-12-01 23:00-03:00 do 2026-12-02"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(events(c.body, c.from, c.to)), c.want) << c.body;
}

std::string calendar_file(std::string_view name) {
  std::ifstream in(std::string(TARVION_SOURCE_DIR) + "/core/dav/tests/data/calendars/" + std::string(name),
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Calendar files as calendars write them, each against its occurrences worked out by hand.
TEST_F(InBratislava, CalendarFilesAgainstTheirOccurrences) {
  struct Case {
    std::string_view file, from, to;
    std::vector<std::string> want;  // "date time-time_to (do date_to) title @location"
  } cases[] = {
      // Daily at 09:00 in Tokyo (00:00 UTC) until 00:00 UTC of the 2nd: that day's meeting is the last.
      {"until-utc-east.ics",
       "2026-12-01",
       "2026-12-31",
       {"2026-12-01 01:00-02:00 Ranná porada v Tokiu", "2026-12-02 01:00-02:00 Ranná porada v Tokiu"}},
      // Daily at 09:00 in Los Angeles (17:00 UTC) until 10:00 UTC of the 2nd: the 2nd is past it.
      {"until-utc-west.ics", "2026-12-01", "2026-12-31", {"2026-12-01 18:00-19:00 Ranná porada v Los Angeles"}},
      // Extra dates given as periods keep their own ends (an end, a duration).
      {"rdate-period.ics",
       "2026-12-01",
       "2026-12-31",
       {"2026-12-01 09:00-10:00 Školenie", "2026-12-08 09:00-10:00 Školenie", "2026-12-10 13:00-16:00 Školenie",
        "2026-12-12 11:00-11:30 Školenie"}},
      // Moved from the 15th on: 11:00 to 11:30, a new title and room for that and every later week.
      {"this-and-future.ics",
       "2026-12-01",
       "2026-12-31",
       {"2026-12-01 09:00-10:00 Porada", "2026-12-08 09:00-10:00 Porada",
        "2026-12-15 11:00-11:30 Porada (nový čas) @Sála 2", "2026-12-22 11:00-11:30 Porada (nový čas) @Sála 2",
        "2026-12-29 11:00-11:30 Porada (nový čas) @Sála 2"}},
      {"this-and-future.ics", "2026-12-20", "2026-12-23", {"2026-12-22 11:00-11:30 Porada (nový čas) @Sála 2"}},
      // Every 3 hours from 1 January 1990 00:00 UTC: 1 December 2026 00:00 local (23:00 UTC
      // the day before) is hour 323,591 of the series, some 107,900 steps on; the day holds
      // hours 323,592 (01:00 local) to 323,613 (22:00 local).
      {"hourly-endless.ics",
       "2026-12-01",
       "2026-12-01",
       {"2026-12-01 01:00-01:15 Kontrola servera", "2026-12-01 04:00-04:15 Kontrola servera",
        "2026-12-01 07:00-07:15 Kontrola servera", "2026-12-01 10:00-10:15 Kontrola servera",
        "2026-12-01 13:00-13:15 Kontrola servera", "2026-12-01 16:00-16:15 Kontrola servera",
        "2026-12-01 19:00-19:15 Kontrola servera", "2026-12-01 22:00-22:15 Kontrola servera"}},
      // Zones named as Windows names them, without a VTIMEZONE; an unknown name stays local.
      {"windows-zones.ics",
       "2026-12-01",
       "2026-12-31",
       {"2026-12-10 18:00-19:00 Hovor so Seattle", "2026-12-11 01:00-01:30 Hovor s Tokiom",
        "2026-12-12 09:00-10:00 Neznáme pásmo"}},
      // Zones with a vendor's prefix ("/vendor/version/Area/City"), without a VTIMEZONE.
      {"vendor-zones.ics",
       "2026-12-01",
       "2026-12-31",
       {"2026-12-10 11:00-12:00 Hovor s Londýnom", "2026-12-11 15:00-15:30 Hovor s New Yorkom",
        "2026-12-12 13:00-14:00 Hovor s Buenos Aires", "2026-12-13 09:00-10:00 Neznáme pásmo"}},
  };
  for (const auto& c : cases) {
    auto read = read_calendar(calendar_file(c.file), "Práca", "#1E88E5", span(c.from, c.to));
    std::vector<std::string> got = shown(read.events);
    for (size_t i = 0; i < got.size(); ++i)
      got[i] += " " + read.events[i].title + (read.events[i].location.empty() ? "" : " @" + read.events[i].location);
    EXPECT_EQ(got, c.want) << c.file << " " << c.from;
    EXPECT_TRUE(read.notes.empty()) << c.file;
  }
}

// A local time the clock skips is read with the offset before the gap (so it falls the
// gap's length later), a time the clock passes twice at its first pass; in single events
// and in every occurrence of a series. Most cases are shown in UTC, where the instant shows.
TEST(ClockChanges, GapsForwardRepeatsAtTheirFirstPass) {
  const std::string cet = "BEGIN:VTIMEZONE\r\nTZID:Stredná Európa\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                          "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                          "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
                          "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                          "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  auto at = [](std::string_view zone, std::string_view wall, std::string_view more = "") {
    return "DTSTART;TZID=" + std::string(zone) + ":" + std::string(wall) + "\r\nDURATION:PT45M\r\n" +
           std::string(more);
  };
  struct Case {
    const char* user_zone;
    std::string body;
    std::string_view from, to;
    std::vector<std::string> want;
  } cases[] = {
      // Bratislava, 29 March 2026: 02:00 becomes 03:00.
      {"UTC", vevent("gap", at("Europe/Bratislava", "20260329T023000")), "2026-03-29", "2026-03-29",
       {"2026-03-29 01:30-02:15"}},
      {"Europe/Bratislava", vevent("gap-here", at("Europe/Bratislava", "20260329T023000")), "2026-03-29",
       "2026-03-29", {"2026-03-29 03:30-04:15"}},
      {"UTC", vevent("daily", at("Europe/Bratislava", "20260327T023000", "RRULE:FREQ=DAILY;COUNT=4\r\n")),
       "2026-03-27", "2026-03-31",
       {"2026-03-27 01:30-02:15", "2026-03-28 01:30-02:15", "2026-03-29 01:30-02:15", "2026-03-30 00:30-01:15"}},
      {"UTC", vevent("weekly", at("Europe/Bratislava", "20260322T023000", "RRULE:FREQ=WEEKLY;BYDAY=SU\r\n")),
       "2026-03-22", "2026-04-05", {"2026-03-22 01:30-02:15", "2026-03-29 01:30-02:15", "2026-04-05 00:30-01:15"}},
      {"UTC",
       vevent("monthly", at("Europe/Bratislava", "20260129T023000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=29\r\n")),
       "2026-03-01", "2026-04-30", {"2026-03-29 01:30-02:15", "2026-04-29 00:30-01:15"}},
      // A zone the object describes itself, with the same rules.
      {"UTC", cet + vevent("own-zone", at("Stredná Európa", "20260329T023000")), "2026-03-29", "2026-03-29",
       {"2026-03-29 01:30-02:15"}},
      // A floating time is on the user's clock.
      {"Europe/Bratislava", vevent("floating", "DTSTART:20260329T023000\r\nDURATION:PT45M\r\n"), "2026-03-29",
       "2026-03-29", {"2026-03-29 03:30-04:15"}},
      // Bratislava, 25 October 2026: 03:00 becomes 02:00; 02:30 is first passed at 00:30 UTC.
      {"UTC", vevent("repeat", at("Europe/Bratislava", "20261025T023000")), "2026-10-25", "2026-10-25",
       {"2026-10-25 00:30-01:15"}},
      {"UTC", vevent("daily-autumn", at("Europe/Bratislava", "20261024T023000", "RRULE:FREQ=DAILY;COUNT=3\r\n")),
       "2026-10-24", "2026-10-26", {"2026-10-24 00:30-01:15", "2026-10-25 00:30-01:15", "2026-10-26 01:30-02:15"}},
      {"UTC", cet + vevent("own-zone-autumn", at("Stredná Európa", "20261025T023000")), "2026-10-25", "2026-10-25",
       {"2026-10-25 00:30-01:15"}},
      // Sydney: 02:00 becomes 03:00 on 4 October 2026, 03:00 becomes 02:00 on 5 April 2026.
      {"UTC", vevent("sydney-gap", at("Australia/Sydney", "20261004T023000")), "2026-10-03", "2026-10-03",
       {"2026-10-03 16:30-17:15"}},
      {"UTC", vevent("sydney-repeat", at("Australia/Sydney", "20260405T023000")), "2026-04-04", "2026-04-04",
       {"2026-04-04 15:30-16:15"}},
      {"UTC", vevent("sydney-daily", at("Australia/Sydney", "20261003T023000", "RRULE:FREQ=DAILY;COUNT=3\r\n")),
       "2026-10-02", "2026-10-04", {"2026-10-02 16:30-17:15", "2026-10-03 16:30-17:15", "2026-10-04 15:30-16:15"}},
  };
  for (const auto& c : cases) {
    UserZone zone(c.user_zone);
    EXPECT_EQ(shown(events(c.body, c.from, c.to)), c.want) << c.body;
  }
}

// A series with COUNT is followed to the days asked for however far they lie from its
// start, and is said to be cut only when occurrences in those days were left out.
TEST(SeriesWithCount, ReachesTheSpanAndEndsWhereItEnds) {
  UserZone zone("UTC");
  auto hours = [](std::string_view day, int first, int last, int step = 1) {
    std::vector<std::string> out;
    for (int h = first; h <= last; h += step) {
      const std::string hh = (h < 10 ? "0" : "") + std::to_string(h);
      out.push_back(std::string(day) + " " + hh + ":00-" + hh + ":15");
    }
    return out;
  };
  struct Case {
    std::string rule;
    std::string_view day;
    std::vector<std::string> want;
  } cases[] = {
      // Hourly since 2020: 20 July 2032 holds occurrences 110,016 to 110,039, well inside COUNT.
      {"FREQ=HOURLY;COUNT=200000", "2032-07-20", hours("2032-07-20", 0, 23)},
      {"FREQ=HOURLY;INTERVAL=2;COUNT=200000", "2032-07-20", hours("2032-07-20", 0, 22, 2)},
      // Exactly 100,000 hours: the last is 29 May 2031 at 15:00; nothing after it is missing.
      {"FREQ=HOURLY;COUNT=100000", "2031-05-29", hours("2031-05-29", 0, 15)},
      {"FREQ=HOURLY;COUNT=100000", "2031-06-01", {}},
      {"FREQ=DAILY;COUNT=5000", "2033-09-08", {"2033-09-08 00:00-00:15"}},  // the last of 5,000
      {"FREQ=DAILY;COUNT=5000", "2033-09-09", {}},
      {"FREQ=WEEKLY;INTERVAL=3;COUNT=1000", "2077-06-09", {"2077-06-09 00:00-00:15"}},
  };
  for (const auto& c : cases) {
    auto read = read_calendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" +
                                  vevent("count", "SUMMARY:Meranie\r\nDTSTART:20200101T000000Z\r\n"
                                                  "DURATION:PT15M\r\nRRULE:" + c.rule + "\r\n") +
                                  "END:VCALENDAR\r\n",
                              "Práca", "", span(c.day, c.day));
    EXPECT_EQ(shown(read.events), c.want) << c.rule << " " << c.day;
    EXPECT_TRUE(read.notes.empty()) << c.rule << " " << c.day;
  }
}

// A series whose occurrences lie beyond what is followed is said, not silently left out
// (BY parts keep its COUNT from being counted on arithmetically).
TEST_F(InBratislava, ASeriesBeyondTheBoundIsSaid) {
  auto read = read_calendar(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" +
          vevent("dlha", "SUMMARY:Meranie\r\nDTSTART:20100101T000000Z\r\nRRULE:FREQ=HOURLY;BYMINUTE=0;COUNT=200000\r\n") +
          "END:VCALENDAR\r\n",
      "Práca", "", span("2026-12-01", "2026-12-01"));
  EXPECT_EQ(read.notes, std::vector<std::string>{std::string(kTooManyOccurrences) + "Meranie"});
}

TEST(ReadVevents, TextsAlarmsAndBrokenInput) {
  auto got = read_vevents(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e1\r\nSUMMARY:Porada\\, tím\\nA\r\nLOCATION:Sála\\;2\r\n"
      "DTSTART;VALUE=DATE:20240315\r\n"
      "BEGIN:VALARM\r\nUID:alarm\r\nDESCRIPTION:Pripomienka\r\nSUMMARY:Alarm\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n",
      "K", "", *event_span("2024-03-01", "2024-03-31"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].uid, "e1");
  EXPECT_EQ(got[0].title, "Porada, tím\nA");
  EXPECT_EQ(got[0].location, "Sála;2");
  for (std::string_view junk : {"", "BEGIN:VCALENDAR", "BEGIN:VEVENT\r\nDTSTART:nie\r\nEND:VEVENT\r\n",
                                "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nRRULE:FREQ=SOMETIMES\r\nDTSTART:20240301\r\n"})
    EXPECT_LE(read_vevents(junk, "K", "", *event_span("2024-03-01", "2024-03-31")).size(), 1u) << junk;
}

TEST(CalendarQuery, OnlyDaysWrittenYyyyMmDdInOrder) {
  for (std::string_view bad : {"", "2024-3-01", "20240301", "2024-02-30", "2024-13-01", "2024-03-01T00",
                               "2024-03-0\"", "\"/><x a=\"", "２０２４-03-01"}) {
    auto q = calendar_query(bad, "2024-03-31");
    ASSERT_FALSE(q) << bad;
    EXPECT_EQ(q.error().text, error_kind_filled(ErrorId::BadDay, {bad}));
    EXPECT_FALSE(calendar_query("2024-03-01", bad)) << bad;
  }
  ASSERT_TRUE(parse_day("2024-02-29"));
  EXPECT_FALSE(parse_day("2023-02-29"));
  EXPECT_EQ(calendar_query("0999-12-31", "2024-03-31").error().text,
            error_kind_filled(ErrorId::EarlyDay, {"0999-12-31"}));
  EXPECT_EQ(calendar_query("2024-03-01", "0001-01-01").error().text,
            error_kind_filled(ErrorId::EarlyDay, {"0001-01-01"}));
  EXPECT_EQ(calendar_query("2024-03-02", "2024-03-01").error().text,
            error_kind_filled(ErrorId::ReversedRange, {"2024-03-02", "2024-03-01"}));
  EXPECT_TRUE(calendar_query("1000-01-01", "1000-01-01"));
}

// Midnight of a fixed zone, hours east of UTC.
LocalMidnight zone(int hours) {
  return [hours](const CivilDay& d) {
    return std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{d.year} / d.month / d.day}} -
           std::chrono::hours{hours};
  };
}

std::string range_of(const std::string& body) {
  size_t at = body.find("<c:time-range ");
  return at == std::string::npos ? "" : body.substr(at, body.find("/>", at) + 2 - at);
}

TEST(CalendarQuery, TheRangeCoversTheLocalDays) {
  auto utc = calendar_query("2024-03-01", "2024-03-31", zone(0));
  ASSERT_TRUE(utc);
  EXPECT_EQ(*utc,
            R"(<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><c:calendar-data/></d:prop>)"
            R"(<c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VEVENT">)"
            R"(<c:time-range start="20240301T000000Z" end="20240401T000000Z"/></c:comp-filter></c:comp-filter></c:filter></c:calendar-query>)");
  EXPECT_EQ(range_of(*calendar_query("2024-03-01", "2024-03-31", zone(1))),
            R"(<c:time-range start="20240229T230000Z" end="20240331T230000Z"/>)");
  EXPECT_EQ(range_of(*calendar_query("2024-12-31", "2024-12-31", zone(-5))),
            R"(<c:time-range start="20241231T050000Z" end="20250101T050000Z"/>)");
  EXPECT_EQ(range_of(recurring_query()), "");  // whenever the series starts
}

TEST_F(InBratislava, LocalMidnightFollowsTheZoneAndItsSummerTime) {
  EXPECT_EQ(range_of(*calendar_query("2024-03-01", "2024-03-31")),
            R"(<c:time-range start="20240229T230000Z" end="20240331T220000Z"/>)");  // summer time from 31 March
}

}  // namespace
}  // namespace tarvion
