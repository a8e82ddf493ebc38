#include "dav/ical_events.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace tarvion {
namespace {

using std::nullopt;
using Opt = std::optional<std::string>;

std::vector<CalendarEvent> events(std::string_view vevents) {
  return read_vevents("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + std::string(vevents) + "END:VCALENDAR\r\n", "Práca",
                      "#1E88E5");
}

TEST(ReadVevents, DatesTimesAndTheDateToRule) {
  struct Case {
    std::string_view lines;
    std::string date;
    Opt date_to, time, time_to;
    bool all_day;
  } cases[] = {
      {"DTSTART;VALUE=DATE:20240315\r\nDTEND;VALUE=DATE:20240316\r\n", "2024-03-15", "2024-03-16", nullopt, nullopt,
       true},
      {"DTSTART:20240315T093000Z\r\nDTEND:20240315T103000Z\r\n", "2024-03-15", nullopt, "09:30", "10:30", false},
      {"DTSTART;TZID=Europe/Bratislava:20240315T093000\r\nDTEND;TZID=Europe/Bratislava:20240315T103000\r\n",
       "2024-03-15", nullopt, "09:30", "10:30", false},
      {"DTSTART:20240315T220000Z\r\nDTEND:20240318T080000Z\r\n", "2024-03-15", "2024-03-18", "22:00", "08:00", false},
      {"DTEND:20240315T103000Z\r\nDTSTART:20240315T093000Z\r\n", "2024-03-15", "2024-03-15", "09:30", "10:30", false},
      {"DTSTART;VALUE=DATE:20240315\r\n", "2024-03-15", nullopt, nullopt, nullopt, true},
  };
  for (const auto& c : cases) {
    auto got = events("BEGIN:VEVENT\r\nUID:e1\r\n" + std::string(c.lines) + "END:VEVENT\r\n");
    ASSERT_EQ(got.size(), 1u) << c.lines;
    EXPECT_EQ(got[0].date, c.date) << c.lines;
    EXPECT_EQ(got[0].date_to, c.date_to) << c.lines;
    EXPECT_EQ(got[0].time, c.time) << c.lines;
    EXPECT_EQ(got[0].time_to, c.time_to) << c.lines;
    EXPECT_EQ(got[0].all_day, c.all_day) << c.lines;
    EXPECT_EQ(got[0].calendar, "Práca");
    EXPECT_EQ(got[0].color, "#1E88E5");
  }
}

TEST(ReadVevents, AlarmsTextsAndIncompleteEvents) {
  auto got = events(
      "BEGIN:VEVENT\r\nUID:e1\r\nSUMMARY:Porada\\, tím\\nA\r\nLOCATION:Sála\\;2\r\nDTSTART:20240315T093000Z\r\n"
      "BEGIN:VALARM\r\nUID:alarm\r\nDESCRIPTION:Pripomienka\r\nSUMMARY:Alarm\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
      "END:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:bez-zaciatku\r\nSUMMARY:Nič\r\nEND:VEVENT\r\n"
      "BEGIN:vevent\r\nUID:e2\r\nDTSTART;VALUE=DATE:20240401\r\nend:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:bez-konca\r\nDTSTART;VALUE=DATE:20240402\r\n");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].uid, "e1");
  EXPECT_EQ(got[0].title, "Porada, tím\nA");
  EXPECT_EQ(got[0].location, "Sála;2");
  EXPECT_EQ(got[1].uid, "e2");
  EXPECT_EQ(got[1].title, "");
  // An open VEVENT dropped by the next BEGIN.
  auto again = events("BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240301\r\nBEGIN:VEVENT\r\nUID:b\r\nDTSTART:20240302\r\nEND:VEVENT\r\n");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].uid, "b");
}

TEST(CalendarQuery, OnlyDaysWrittenYyyyMmDd) {
  for (std::string_view bad : {"", "2024-3-01", "20240301", "2024-02-30", "2024-13-01", "2024-03-01T00",
                               "2024-03-0\"", "\"/><x a=\"", "２０２４-03-01"}) {
    auto q = calendar_query(bad, "2024-03-31");
    ASSERT_FALSE(q) << bad;
    EXPECT_EQ(q.error().text, "neplatný dátum: " + std::string(bad) + " (má byť RRRR-MM-DD)");
    EXPECT_FALSE(calendar_query("2024-03-01", bad)) << bad;
  }
  ASSERT_TRUE(parse_day("2024-02-29"));
  EXPECT_FALSE(parse_day("2023-02-29"));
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
}

TEST(CalendarQuery, LocalMidnightFollowsTheZoneAndItsSummerTime) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  ::setenv("TZ", "Europe/Bratislava", 1);
  ::tzset();
  EXPECT_EQ(range_of(*calendar_query("2024-03-01", "2024-03-31")),
            R"(<c:time-range start="20240229T230000Z" end="20240331T220000Z"/>)");  // summer time from 31 March
  if (old) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace tarvion
