#include "dav/content_lines.hpp"

#include <gtest/gtest.h>

#include "base/utf8.hpp"

namespace tarvion {
namespace {

using Lines = std::vector<std::string>;

TEST(UnfoldContentLines, JoinsContinuationsAndKeepsEveryPiece) {
  struct Case {
    std::string_view text;
    Lines lines;
  };
  const Case cases[] = {
      {"BEGIN:VCARD\r\nFN:Jo\r\n hn\r\nEND:VCARD\r\n", {"BEGIN:VCARD", "FN:John", "END:VCARD", ""}},
      {"NOTE:a\n  b", {"NOTE:a b"}},                  // only the first blank goes
      {"NOTE:a\n\tb", {"NOTE:ab"}},                   // a tab continues like a space
      {" A:1\nB:2", {" A:1", "B:2"}},                 // nothing to continue yet
      {"A:1\n\n B", {"A:1", "B"}},                    // the empty line takes the continuation
      {"A:1\rB:2\r", {"A:1\rB:2\r"}},                 // bare CR ends no line
      {"", {""}},
      {"FN:Ľu\r\n bica", {"FN:Ľubica"}},
  };
  for (const auto& c : cases) EXPECT_EQ(unfold_content_lines(c.text), c.lines) << c.text;
}

TEST(ParseContentLine, CutsAtTheFirstColonAndSemicolon) {
  struct Case {
    std::string_view line;
    std::optional<ContentLine> want;
  };
  const Case cases[] = {
      {"DTSTART;TZID=Europe/Bratislava:20240315T093000",
       ContentLine{"DTSTART", "tzid=europe/bratislava", "20240315T093000"}},
      {"NOTE:a:b", ContentLine{"NOTE", "", "a:b"}},
      {":x", ContentLine{"", "", "x"}},
      {"END", std::nullopt},
      {"", std::nullopt},
      {"ORG;CHARSET=UTF-8:Firma;Oddelenie", ContentLine{"ORG", "charset=utf-8", "Firma;Oddelenie"}},
      {"item1.email;TYPE=INTERNET;TYPE=PREF:a@b.sk", ContentLine{"ITEM1.EMAIL", "type=internet;type=pref", "a@b.sk"}},
      {"X-ŽIAK;Ľ=Á:Ďalej ", ContentLine{"X-ŽIAK", "Ľ=Á", "Ďalej "}},  // only ASCII letters change
      {"ATTENDEE;CN=\"a:b\":mailto:x", ContentLine{"ATTENDEE", "cn=\"a", "b\":mailto:x"}},
  };
  for (const auto& c : cases) {
    auto got = parse_content_line(c.line);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.line;
    if (!got) continue;
    EXPECT_EQ(got->name, c.want->name) << c.line;
    EXPECT_EQ(got->params, c.want->params) << c.line;
    EXPECT_EQ(got->value, c.want->value) << c.line;
  }
}

TEST(UnescapeTextValue, EscapesReadOnceFromTheLeft) {
  EXPECT_EQ(unescape_text_value("a\\,b\\;c\\nd"), "a,b;c\nd");
  // An escaped backslash before "n" stays a backslash and a letter, not a line break.
  EXPECT_EQ(unescape_text_value("C:\\\\new\\\\Nora"), "C:\\new\\Nora");
  EXPECT_EQ(unescape_text_value("\\\\\\n"), "\\\n");
  EXPECT_EQ(unescape_text_value("koniec\\"), "koniec\\");
  EXPECT_EQ(unescape_text_value("\\\\,"), "\\,");
  EXPECT_EQ(unescape_text_value("x\\Ny\\\\z"), "x\ny\\z");
  EXPECT_EQ(unescape_text_value("bez zmeny"), "bez zmeny");
}

TEST(ParseIcalDatetime, CutsAtFixedPlaces) {
  struct Case {
    std::string_view params, value;
    std::string date;
    std::optional<std::string> time;
    bool all_day;
  };
  const Case cases[] = {
      {"value=date", "20240315", "2024-03-15", std::nullopt, true},
      {"", "20240315", "2024-03-15", std::nullopt, true},
      {"", "20240315T093000Z", "2024-03-15", "09:30", false},
      {"tzid=europe/bratislava", "20240315T093000", "2024-03-15", "09:30", false},
      {"value=date", "20240315T093000", "2024-03-15", std::nullopt, true},
      {"", "2024-03-15", "2024-03-15", std::nullopt, true},
      {"", "20240315T0930", "20240315T0930", std::nullopt, true},
      {"", "", "", std::nullopt, true},
      {"", " 20240315 ", "2024-03-15", std::nullopt, true},
      // Values that cannot be cut where the form says are shown as written.
      {"value=date", "2024", "2024", std::nullopt, true},
      {"", "20240ž3", "20240ž3", std::nullopt, true},                    // "ž" across the cut at 6
      {"", "20240315T0ž3000Z", "20240315T0ž3000Z", std::nullopt, true},  // across 11
      {"", "20240315T09ž00Z", "2024-03-15", "09:ž", false},              // whole between 11 and 13
      {"value=date", "2024031ž", "2024031ž", std::nullopt, true},        // across 8
  };
  for (const auto& c : cases) {
    auto got = parse_ical_datetime(c.params, c.value);
    EXPECT_EQ(got.date, c.date) << c.value;
    EXPECT_EQ(got.time, c.time) << c.value;
    EXPECT_EQ(got.all_day, c.all_day) << c.value;
    EXPECT_TRUE(utf8_valid(got.date)) << c.value;
  }
}

}  // namespace
}  // namespace tarvion
