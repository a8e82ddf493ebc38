// The line structure of vCard cards and iCalendar objects, as address books and calendars
// deliver them (the address-data and calendar-data of a DAV reply). There is no full
// vCard or iCalendar parser: the contact sync and the calendar events walk the logical
// lines themselves and use these four functions for the rest.
//
// Folding: a physical line that starts with one blank (space or tab) continues the line
// before it, without that one blank. A content line is NAME[;PARAMS]:VALUE, cut at the
// first colon (quoting has no meaning here) and the first semicolon before it; only ASCII
// letters change case. The functions keep no state and never fail; every cut they make
// falls on an ASCII byte or on a character boundary, so valid UTF-8 stays valid.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

struct ContentLine {
  std::string name;    // ASCII upper case, a group prefix kept: "ITEM1.EMAIL"
  std::string params;  // the text between the first ";" and the first ":", ASCII lower case
  std::string value;   // everything after the first ":", byte for byte
};

struct IcalDateTime {
  std::string date;                 // "YYYY-MM-DD", or the trimmed value when it cannot be cut
  std::optional<std::string> time;  // "HH:MM" for a timed value
  bool all_day = true;
};

// CR LF and LF end lines (a lone CR does not); every piece counts, the empty one after a
// final line end too.
std::vector<std::string> unfold_content_lines(std::string_view text);
// Nothing for a line without a colon.
std::optional<ContentLine> parse_content_line(std::string_view line);
// \n and \N to a line feed, then \, \; and \\ to the character, in this order.
std::string unescape_text_value(std::string_view value);
// A DTSTART or DTEND value with the (lower-cased) params of its line. No time-zone
// handling: the time is shown as the calendar wrote it.
IcalDateTime parse_ical_datetime(std::string_view params, std::string_view value);

}  // namespace tarvion
